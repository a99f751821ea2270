#pragma once

#include "platform/paths.h"

#include <functional>
#include <memory>

namespace zuv {

class DataProtector;
class DialogService;
class FilterGraph;
class GlobalHotKeys;
class PowerService;
class RegistryStore;
class Shell;

// The operating-system services the main window works through. The program fills it with the
// real backends; tests put doubles where the real action cannot happen.
struct Services {
    ProgramPaths paths;
    RegistryStore *registry = nullptr;
    DialogService *dialogs = nullptr;
    Shell *shell = nullptr;
    PowerService *power = nullptr;
    DataProtector *protector = nullptr;
    // Null: the main window grabs its hot keys from the X server itself.
    GlobalHotKeys *hotKeys = nullptr;
    bool anotherInstanceRunning = false;
    std::function<std::unique_ptr<FilterGraph>()> makeGraph;
};

} // namespace zuv
