/*
 * Members are declared in dependency order, so each is built after what it refers to: settings
 * over the store, history over store, settings, clock and notifications, the spell-check service
 * over the fake checker, and the client over the clock. The constructor fixes the language pair to
 * English and Swedish. Each makeViewModel call returns a new view model wired to these same
 * members.
 */
#pragma once

#include "core/app/NotificationCenter.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/panel/TranslationPanelViewModel.h"
#include "core/settings/KavelSettings.h"
#include "core/spell/MacSpellCheckService.h"

#include "FakePreferenceStore.h"
#include "FakeScheduler.h"
#include "FakeSessionCoordinator.h"
#include "FakeSpellChecker.h"
#include "FakeTranslationClient.h"

#include <memory>

namespace kavel::testing {

// A panel view model over fakes: the account, the backend, the spell checker and the clock, with
// the real history over an in-memory store.
struct PanelTestRig
{
    PanelTestRig()
    {
        settings.setNativeLanguage(Language::english);
        settings.setTargetLanguage(Language::swedish);
    }
    // The destructor body runs before any member is destroyed, so history flushes while the store
    // still exists.
    ~PanelTestRig() { history.flush(); }

    std::unique_ptr<TranslationPanelViewModel> makeViewModel()
    {
        // Designated initializers must follow the member order of
        // TranslationPanelViewModelDependencies.
        return std::make_unique<TranslationPanelViewModel>(TranslationPanelViewModelDependencies {
            .authSessionCoordinator = coordinator,
            .backendTranslationClient = client,
            .spellCheckService = spellCheckService,
            .history = history,
            .settings = settings,
            .scheduler = clock,
        });
    }

    FakePreferenceStore store;
    KavelSettings settings { store, [] { return Language(Language::english); } };
    FakeScheduler clock;
    NotificationCenter notifications;
    KavelTranslationHistory history { store, settings, clock, notifications };
    FakeSpellChecker spellChecker;
    MacSpellCheckService spellCheckService { spellChecker };
    FakeTranslationClient client { clock };
    FakeSessionCoordinator coordinator;
};

} // namespace kavel::testing
