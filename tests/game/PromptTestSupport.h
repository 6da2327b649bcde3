// Shared pieces of the prompt tests: an HTTP client that is always offline, a prompt manager
// made on a fresh engine, and a small grammar builder so each test states only what it needs.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/PromptManager.h"
#include "platform/engine/Engine.h"
#include "platform/net/Http.h"
#include "support/OfflineHttp.h"
#include "support/TestEngine.h"

namespace velquin::prompttest {

/// Every request fails at once as a network error, as on a phone without a connection.
using PromptOfflineHttp = testing::OfflineHttp;

/// Installs an offline client and returns it.
inline std::shared_ptr<PromptOfflineHttp> GoOffline() { return testing::OfflineHttp::Install(); }

/// A new prompt manager on an object of its own (it wakes, and registers if it is the first).
inline PromptManager& MakePromptManager(const std::string& name = "PromptManagerUnderTest")
{
    return platform::Engine::Get().CreateObject(name).AddComponent<PromptManager>();
}

/// A grammar with English punctuation, one preface per class and the six emotion codes; tests
/// add templates and change fields.
inline nlohmann::ordered_json BaseGrammar()
{
    return {
        { "languageDisplay", "Test" },
        { "languageCode", "xx" },
        { "prompts", nlohmann::ordered_json::array() },
        { "EMOTION_CODES", { "HAPPY", "SAD", "SURPRISE", "ANGRY", "FEAR", "DISGUST" } },
        { "QUESTION_BEGIN", "" },
        { "QUESTION_END", "?" },
        { "EXCLAIMATION_BEGIN", "" },
        { "EXCLAIMATION_END", "!" },
        { "SENTENCE_END", "." },
        { "PUNCTUATION_COMMA", "," },
        { "CORRECT_PROMPT_PREFACE", { "Yes" } },
        { "INCORRECT_PROMPT_PREFACE", { "No" } },
        { "SPEAKING_PREFACE", "" },
    };
}

inline nlohmann::ordered_json Template(const std::string& text, const std::string& classType,
                                       std::vector<std::string> emotions, int difficulty = 0)
{
    return { { "template", text }, { "classType", classType }, { "emotions", emotions }, { "difficultyCode", difficulty } };
}

} // namespace velquin::prompttest
