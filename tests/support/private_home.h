// A home of the test program's own: HOME and the XDG folders of this
// process, and so of every program it starts, point into a fresh temporary
// folder that goes with the object.  Qt keeps its settings (the file
// dialog's among them), caches and run-time folder there instead of in the
// real user's home or under a fixed name in /tmp.  A child that runs the
// same test program again (a death test) finds the folders set and keeps
// them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "support/files.h"

namespace orv::testing {

class PrivateHome {
public:
    PrivateHome() {
        if (std::getenv(kMark) != nullptr) return;
        dir_.emplace("orv_home");
        const fs::path& home = dir_->path();
        struct Folder {
            const char* variable;
            const char* name;
        };
        for (const Folder f : {Folder{"XDG_CONFIG_HOME", ".config"}, Folder{"XDG_CACHE_HOME", ".cache"},
                               Folder{"XDG_DATA_HOME", ".local/share"}, Folder{"XDG_STATE_HOME", ".local/state"},
                               Folder{"XDG_RUNTIME_DIR", "runtime"}}) {
            fs::create_directories(home / f.name);
            ::setenv(f.variable, (home / f.name).c_str(), 1);
        }
        // Qt uses a run-time folder only when its owner alone may enter it.
        fs::permissions(home / "runtime", fs::perms::owner_all);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv(kMark, home.c_str(), 1);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    static constexpr const char* kMark = "ORV_TEST_HOME";
    std::optional<TempDir> dir_;
};

}  // namespace orv::testing
