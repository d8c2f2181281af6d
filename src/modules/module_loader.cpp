/*
 * Finds a module from the running executable's real location, opens it and compares version
 * strings before looking up the requested entry. Failures at these steps are thrown as
 * ModuleError, with the reason last.
 */
#include "modules/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace dv {

namespace {

namespace fs = std::filesystem;

// The module next to the player (a build tree), else in the install tree.
fs::path modulePath(const std::string& what, const std::string& file) {
    std::error_code error;
    const fs::path player = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        throw ModuleError("cannot load the " + what + " " + file +
                          ": cannot find the player's folder: " + error.message());
    }
    const fs::path beside = player.parent_path() / file;
    // An error while probing counts as absent. The install path is returned unprobed, so a file
    // missing there surfaces as a dlopen failure.
    if (fs::exists(beside, error)) return beside;
    return (player.parent_path() / DV_MODULE_FROM_BIN / file).lexically_normal();
}

}  // namespace

void* loadModuleEntry(const std::string& what, const std::string& file, const char* entry) {
    const fs::path path = modulePath(what, file);
    const auto fail = [&](const std::string& why) {
        return ModuleError("cannot load the " + what + " " + path.string() + ": " + why);
    };
    // RTLD_NOW reports unresolved functions here instead of at their first call; RTLD_LOCAL keeps
    // the module's symbols out of later libraries' lookups.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's message begins with the path, which is said already.
        std::string why = ::dlerror();
        if (why.starts_with(path.string() + ": ")) why.erase(0, path.string().size() + 2);
        throw fail(why);
    }
    const auto version = reinterpret_cast<const char* (*)()>(::dlsym(handle, module_version_entry));
    if (version == nullptr) throw fail(std::string("it has no ") + module_version_entry);
    if (std::string(version()) != DV_VERSION) {
        throw fail("it is of version " + std::string(version()) + ", the player of " + DV_VERSION);
    }
    // Looked up only after the versions match, since dlsym cannot check the signature the caller
    // will cast to.
    void* found = ::dlsym(handle, entry);
    if (found == nullptr) throw fail(std::string("it has no ") + entry);
    return found;
}

}  // namespace dv
