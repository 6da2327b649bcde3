#include "account/PersistentVariables.h"

#include "platform/StaticReset.h"

namespace velquin {

std::string PersistentVariables::token;
std::optional<User> PersistentVariables::current_user;
std::string PersistentVariables::mode;
std::string PersistentVariables::prev_scene;

namespace {
platform::StaticReset s_reset([] {
    PersistentVariables::token.clear();
    PersistentVariables::current_user.reset();
    PersistentVariables::mode.clear();
    PersistentVariables::prev_scene.clear();
});
}

} // namespace velquin
