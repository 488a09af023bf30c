/*
 * Declares the General settings tab, a form bound to a GeneralSettingsViewModel.
 */
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kavel {

class GeneralSettingsViewModel;

// Languages, history, auto-translate and launch at login.
class GeneralSettingsTab : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsTab(GeneralSettingsViewModel &viewModel, QWidget *parent = nullptr);

private:
    void render();

    GeneralSettingsViewModel &m_viewModel;
    QComboBox *m_nativeLanguage;
    QComboBox *m_targetLanguage;
    QCheckBox *m_history;
    QCheckBox *m_autoTranslate;
    // Null unless the view model reported launch at login as available when the tab was built.
    QCheckBox *m_launchAtLogin = nullptr;
    QLabel *m_launchAtLoginError = nullptr;
};

} // namespace kavel
