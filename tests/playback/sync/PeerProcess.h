#pragma once

#include <juce_core/juce_core.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace Quorel::Sync::Testing
{

/** The follower program (quorel_sync_peer) in a process of its own, following or leading, which a
    test can stop and resume as the system would; killed when destroyed.
*/
class PeerProcess
{
public:
    PeerProcess (const juce::File& program, const juce::File& registry, juce::File reportFile, bool leads = false) :
        report (std::move (reportFile))
    {
        std::vector<std::string> arguments {program.getFullPathName().toStdString(),
                                            registry.getFullPathName().toStdString(),
                                            report.getFullPathName().toStdString()};

        if (leads)
            arguments.emplace_back ("lead");
        std::vector<char*> argv;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        // The child gets no copy of this process's sockets, or closing one here would not end its
        // connection.
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawnattr_init (&attributes);
#if defined(__APPLE__)
        ::posix_spawn_file_actions_adddup2 (&actions, 1, 1);
        ::posix_spawn_file_actions_adddup2 (&actions, 2, 2);
        ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_CLOEXEC_DEFAULT);
#else
        ::posix_spawn_file_actions_addclosefrom_np (&actions, 3);
#endif

        if (::posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid = -1;

        ::posix_spawnattr_destroy (&attributes);
        ::posix_spawn_file_actions_destroy (&actions);
    }

    ~PeerProcess()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    PeerProcess (const PeerProcess&) = delete;
    PeerProcess& operator= (const PeerProcess&) = delete;

    bool isStarted() const noexcept { return pid > 0; }

    /** Stops the process as SIGSTOP does (a debugger, a suspended terminal job), and resumes it. */
    void stop() const { ::kill (pid, SIGSTOP); }
    void resume() const { ::kill (pid, SIGCONT); }

    /** Every complete line the follower reported, oldest first. */
    std::vector<std::string> lines() const
    {
        const auto text = report.loadFileAsString().toStdString();
        std::vector<std::string> result;
        size_t start = 0;

        for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
        {
            result.push_back (text.substr (start, end - start));
            start = end + 1;
        }

        return result;
    }

    /** What the follower shows now; empty before its first report. */
    std::string lastLine() const
    {
        const auto all = lines();
        return all.empty() ? std::string() : all.back();
    }

private:
    juce::File report;
    pid_t pid = -1;
};

} // namespace Quorel::Sync::Testing
