#pragma once

#include <QWidget>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace kavel {

class KavelSettings;
class ProgressSpinner;
class TranslationPanelViewModel;

// The floating panel's content: mode, languages, the captured text, the action, the result or
// error, and the shortcut summary. It shows the view model and calls its actions, nothing else;
// the settings are read on every redraw for the shortcut texts.
class TranslationPanelView : public QWidget
{
    Q_OBJECT

public:
    TranslationPanelView(TranslationPanelViewModel &viewModel, const KavelSettings &settings,
                         QWidget *parent = nullptr);

    // The height the whole column wants at width.
    int fittingHeight(int width) const;

Q_SIGNALS:
    // Redrawn; the panel may want another height.
    void contentChanged();

private:
    void refresh();
    void rebuildResults();
    void applyShortcuts();
    QToolButton *languageButton(const QString &label, bool source);
    void updateLanguageButton(QToolButton *button, bool source);

    TranslationPanelViewModel &m_viewModel;
    const KavelSettings &m_settings;

    QWidget *m_column;
    QAbstractButton *m_translateMode;
    QAbstractButton *m_verifyMode;
    QToolButton *m_sourceButton;
    QToolButton *m_swapButton;
    QToolButton *m_targetButton;
    QWidget *m_targetSpace;
    QLabel *m_fromSelection;
    QToolButton *m_recaptureButton;
    QFrame *m_inputCard;
    QLabel *m_inputLabel;
    QFrame *m_placeholder;
    QLabel *m_hotkeyChip;
    QPushButton *m_actionButton;
    ProgressSpinner *m_spinner;
    QLabel *m_actionLabel;
    QFrame *m_divider;
    QWidget *m_results;
    QVBoxLayout *m_resultsLayout;
    QLabel *m_footer;
    QShortcut *m_swapShortcut;
    QShortcut *m_recaptureShortcut;
    QShortcut *m_translateModeShortcut;
    QShortcut *m_verifyModeShortcut;
};

} // namespace kavel
