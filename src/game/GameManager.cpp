#include "game/GameManager.h"

#include "platform/StaticReset.h"

namespace velquin {

GameManager* GameManager::instance = nullptr;

namespace {
platform::StaticReset s_reset([] { GameManager::instance = nullptr; });
}

} // namespace velquin
