/*
 * Shows the general settings as a form and keeps controls and view model in step in both
 * directions. Each control's change signal calls a view-model setter. The view model's changed
 * signal calls render, which writes every value back into the controls with their signals blocked,
 * so the write does not loop back into the setters. The launch-at-login row exists only when the
 * view model reports it available.
 */
#include "ui/settings/GeneralSettingsTab.h"

#include "core/settingswindow/GeneralSettingsViewModel.h"
#include "ui/settings/SettingsText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace kavel {

namespace {

// One item per Language case, labelled with flag and name. Each item's data is the raw value, used
// for lookup in both directions.
QComboBox *languagePicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    for (const Language language : Language::allCases()) {
        picker->addItem(language.displayNameWithFlag(), language.rawValue());
    }
    return picker;
}

Language languageAt(const QComboBox *picker, int index)
{
    // Maps the item's raw value back to a Language, falling back to English if it does not parse.
    return Language::fromRawValue(picker->itemData(index).toString()).value_or(Language::english);
}

void select(QComboBox *picker, Language language)
{
    const QSignalBlocker blocker(picker);
    // findData gives -1 when no item carries the raw value, which leaves the combo box with no
    // selection.
    picker->setCurrentIndex(picker->findData(language.rawValue()));
}

} // namespace

GeneralSettingsTab::GeneralSettingsTab(GeneralSettingsViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_nativeLanguage(languagePicker(this))
    , m_targetLanguage(languagePicker(this))
    , m_history(new QCheckBox(QStringLiteral("Save translation history"), this))
    , m_autoTranslate(new QCheckBox(QStringLiteral("Auto-translate on capture"), this))
{
    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Native Language"), m_nativeLanguage);
    form->addRow(QStringLiteral("Target Language"), m_targetLanguage);
    form->addRow(m_history);
    form->addRow(m_autoTranslate);
    form->addRow(SettingsText::caption(
        QStringLiteral("When enabled, capturing text automatically translates or verifies it."), this));
    // Otherwise both pointers stay null and render skips the launch-at-login part.
    if (viewModel.isLaunchAtLoginAvailable()) {
        m_launchAtLogin = new QCheckBox(QStringLiteral("Launch at Login"), this);
        m_launchAtLoginError = SettingsText::errorCaption(QString(), this);
        form->addRow(m_launchAtLogin);
        form->addRow(m_launchAtLoginError);
        connect(m_launchAtLogin, &QCheckBox::toggled, &viewModel, &GeneralSettingsViewModel::setLaunchAtLogin);
    }

    // The lambdas turn the new index into a Language before calling the setter, since the signal
    // carries only the index.
    connect(m_nativeLanguage, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_viewModel.setNativeLanguage(languageAt(m_nativeLanguage, index)); });
    connect(m_targetLanguage, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_viewModel.setTargetLanguage(languageAt(m_targetLanguage, index)); });
    connect(m_history, &QCheckBox::toggled, &viewModel, &GeneralSettingsViewModel::setHistoryEnabled);
    connect(m_autoTranslate, &QCheckBox::toggled, &viewModel, &GeneralSettingsViewModel::setAutoTranslateOnCapture);
    connect(&viewModel, &GeneralSettingsViewModel::changed, this, &GeneralSettingsTab::render);
    render();
}

void GeneralSettingsTab::render()
{
    select(m_nativeLanguage, m_viewModel.nativeLanguage());
    select(m_targetLanguage, m_viewModel.targetLanguage());
    const QSignalBlocker historyBlocker(m_history);
    m_history->setChecked(m_viewModel.historyEnabled());
    const QSignalBlocker autoBlocker(m_autoTranslate);
    m_autoTranslate->setChecked(m_viewModel.autoTranslateOnCapture());
    if (m_launchAtLogin) {
        const QSignalBlocker launchBlocker(m_launchAtLogin);
        m_launchAtLogin->setChecked(m_viewModel.launchAtLogin());
        const auto &error = m_viewModel.launchAtLoginError();
        // The caption gets empty text and is hidden when there is no error, and shows the message
        // when there is one.
        m_launchAtLoginError->setText(error.value_or(QString()));
        m_launchAtLoginError->setVisible(error.has_value());
    }
}

} // namespace kavel
