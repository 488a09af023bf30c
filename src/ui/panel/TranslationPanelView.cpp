/*
 * Builds the translation panel's contents inside a scroll area and keeps them in step with
 * TranslationPanelViewModel. The constructor builds the fixed widgets once: header, mode picker,
 * language buttons, input, action button, divider, results area and footer. It also connects
 * clicks and shortcuts to view-model calls. Every listed view-model change signal runs refresh,
 * which reads visibility, texts and shortcut keys from the model and settings, then clears and
 * refills the results area. Each refresh ends by emitting contentChanged, and fittingHeight
 * reports the height the column needs at a given width.
 */
#include "ui/panel/TranslationPanelView.h"

#include "core/hotkey/HotkeyDisplay.h"
#include "core/panel/PanelShortcuts.h"
#include "core/panel/TranslationPanelViewModel.h"
#include "core/settings/KavelSettings.h"
#include "ui/IconCatalog.h"
#include "ui/panel/OpenAIVerificationResultView.h"
#include "ui/panel/PanelStyle.h"
#include "ui/panel/ProgressSpinner.h"
#include "ui/panel/QuotaCard.h"
#include "ui/panel/VerificationResultView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavel {

using namespace PanelStyle;

namespace {

// When PanelShortcuts gives no combination, the empty sequence leaves the matching QShortcut with
// no key, so that shortcut never fires.
QKeySequence sequence(const HotkeyConfig &config)
{
    const auto combination = PanelShortcuts::shortcut(config);
    return combination ? QKeySequence(*combination) : QKeySequence();
}

// Taking index 0 until takeAt returns null empties the layout. Items without a widget return a
// null widget, and deleting a null pointer does nothing.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

TranslationPanelView::TranslationPanelView(TranslationPanelViewModel &viewModel, const KavelSettings &settings,
                                           QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_settings(settings)
{
    auto *outer = new QVBoxLayout(this);
    // These 1 px margins are the 2 px that fittingHeight subtracts from the width and adds back to
    // the height.
    outer->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With horizontal scrolling off and the column at least 520 wide, long text wraps downward
    // instead of scrolling sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // m_column holds every block, and its layout is the one fittingHeight measures.
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    m_column->setMinimumWidth(520);
    scroll->setWidget(m_column);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Top alignment keeps the blocks packed at the top when the scroll area is taller than its
    // content.
    column->setAlignment(Qt::AlignTop);

    // Header
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(icon(QStringLiteral("character.book.closed.fill"), 10));
    QColor faint = secondary();
    faint.setAlphaF(0.6f);
    header->addWidget(label(QStringLiteral("Kavel"), 11, QFont::DemiBold, faint));
    header->addStretch();
    column->addLayout(header);

    // Mode picker
    auto *modes = new QWidget;
    modes->setAccessibleName(QStringLiteral("Mode"));
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // The button group is exclusive, so at most one mode appears checked; refresh also sets both
    // states from the model.
    auto *group = new QButtonGroup(modes);
    for (const PanelMode mode : allPanelModes) {
        auto *button = new QPushButton(rawValue(mode));
        button->setCheckable(true);
        // The mode buttons never take keyboard focus; the mode changes by click or by the mode
        // shortcuts.
        button->setFocusPolicy(Qt::NoFocus);
        group->addButton(button);
        modeRow->addWidget(button);
        // A click only asks the model to change mode; the checked state that stays on screen is
        // set by refresh after modeChanged.
        connect(button, &QPushButton::clicked, this, [this, mode] { m_viewModel.setMode(mode); });
        (mode == PanelMode::translate ? m_translateMode : m_verifyMode) = button;
    }
    column->addWidget(modes);

    // Languages
    auto *languages = new QHBoxLayout;
    m_sourceButton = languageButton(QStringLiteral("Source"), true);
    languages->addWidget(m_sourceButton, 1);
    m_swapButton = new QToolButton;
    m_swapButton->setAutoRaise(true);
    m_swapButton->setIcon(IconCatalog::icon(QStringLiteral("arrow.left.arrow.right")));
    m_swapButton->setFocusPolicy(Qt::NoFocus);
    connect(m_swapButton, &QToolButton::clicked, this, [this] { m_viewModel.swapLanguages(); });
    languages->addWidget(m_swapButton);
    m_targetButton = languageButton(QStringLiteral("Target"), false);
    languages->addWidget(m_targetButton, 1);
    // In verify mode, refresh hides the target button and shows this spacer in its stretch slot,
    // so the source button keeps the same share of the row.
    m_targetSpace = new QWidget;
    m_targetSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    languages->addWidget(m_targetSpace, 1);
    column->addLayout(languages);

    // Input
    auto *input = new QVBoxLayout;
    input->setSpacing(4);
    auto *caption = new QHBoxLayout;
    m_fromSelection = label(QStringLiteral("From selection"), 10, QFont::Normal, secondary());
    caption->addWidget(m_fromSelection);
    caption->addStretch();
    m_recaptureButton = new QToolButton;
    m_recaptureButton->setAutoRaise(true);
    m_recaptureButton->setFocusPolicy(Qt::NoFocus);
    m_recaptureButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_recaptureButton->setIcon(IconCatalog::icon(QStringLiteral("arrow.clockwise")));
    m_recaptureButton->setIconSize(QSize(10, 10));
    m_recaptureButton->setText(QStringLiteral("Recapture"));
    m_recaptureButton->setFont(PanelStyle::font(10, QFont::Medium));
    m_recaptureButton->setToolTip(QStringLiteral("Re-capture text from the active app"));
    connect(m_recaptureButton, &QToolButton::clicked, this, [this] { m_viewModel.recapture(); });
    caption->addWidget(m_recaptureButton);
    input->addLayout(caption);

    const QColor base = palette().color(QPalette::Base);
    // Base colour at 30% fill with a faint secondary outline. The placeholder below uses the same
    // look, and refresh shows only one of the two at a time.
    m_inputCard = card(base, 0.3, secondary(), 0.15, 8, 10);
    m_inputLabel = label({}, 14, QFont::Normal, palette().color(QPalette::WindowText), true);
    m_inputLabel->setObjectName(QStringLiteral("inputText"));
    m_inputCard->layout()->addWidget(m_inputLabel);
    input->addWidget(m_inputCard);

    m_placeholder = card(base, 0.3, secondary(), 0.15, 8, 10);
    m_placeholder->setMinimumHeight(60);
    m_placeholder->layout()->setAlignment(Qt::AlignCenter);
    QLabel *prompt
        = label(QStringLiteral("Press your hotkey to capture text from any app"), 13, QFont::Normal, secondary());
    prompt->setAlignment(Qt::AlignCenter);
    m_placeholder->layout()->addWidget(prompt);
    QColor chipColor = secondary();
    chipColor.setAlphaF(0.7f);
    m_hotkeyChip = label({}, 12, QFont::Medium, chipColor);
    m_hotkeyChip->setObjectName(QStringLiteral("hotkeyChip"));
    m_hotkeyChip->setWordWrap(false);
    m_hotkeyChip->setContentsMargins(8, 3, 8, 3);
    m_hotkeyChip->setStyleSheet(
        QStringLiteral("QLabel#hotkeyChip { background: palette(button); border-radius: 4px; }"));
    m_placeholder->layout()->addWidget(m_hotkeyChip);
    m_placeholder->layout()->setAlignment(m_hotkeyChip, Qt::AlignHCenter);
    input->addWidget(m_placeholder);
    column->addLayout(input);

    // Action
    m_actionButton = new QPushButton;
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_actionButton->setDefault(true);
    m_actionButton->setMinimumHeight(34);
    // The spinner and the caption sit inside the button itself, centred between two stretches, so
    // the spinner appears beside the label while loading.
    auto *actionRow = new QHBoxLayout(m_actionButton);
    actionRow->setSpacing(6);
    actionRow->addStretch();
    m_spinner = new ProgressSpinner;
    actionRow->addWidget(m_spinner);
    m_actionLabel = new QLabel;
    m_actionLabel->setFont(PanelStyle::font(13, QFont::Medium));
    actionRow->addWidget(m_actionLabel);
    actionRow->addStretch();
    connect(m_actionButton, &QPushButton::clicked, this, [this] { m_viewModel.performAction(); });
    auto *submit = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Return), this);
    // Ctrl+Return runs the action only while the button is enabled, so the keyboard cannot do more
    // than a click.
    connect(submit, &QShortcut::activated, this, [this] {
        if (m_actionButton->isEnabled()) {
            m_viewModel.performAction();
        }
    });
    column->addWidget(m_actionButton);

    m_divider = new QFrame;
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 0.35);"));
    m_divider->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_divider);

    // Results get their own widget and layout, so rebuildResults can clear and refill them without
    // touching the fixed widgets above.
    m_results = new QWidget;
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(12);
    column->addWidget(m_results);

    QColor footerColor = secondary();
    footerColor.setAlphaF(0.5f);
    m_footer = label({}, 11, QFont::Normal, footerColor);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setAlignment(Qt::AlignCenter);
    column->addWidget(m_footer);

    // Keyboard-only actions.
    m_swapShortcut = new QShortcut(this);
    connect(m_swapShortcut, &QShortcut::activated, this, [this] { m_viewModel.swapLanguages(); });
    m_recaptureShortcut = new QShortcut(this);
    connect(m_recaptureShortcut, &QShortcut::activated, this, [this] { m_viewModel.recapture(); });
    m_translateModeShortcut = new QShortcut(this);
    connect(m_translateModeShortcut, &QShortcut::activated, this,
            [this] { m_viewModel.setMode(PanelMode::translate); });
    m_verifyModeShortcut = new QShortcut(this);
    connect(m_verifyModeShortcut, &QShortcut::activated, this, [this] { m_viewModel.setMode(PanelMode::verify); });

    // Every listed change leads to a full refresh, so any single model update rebuilds the whole
    // results area. The refresh call after the loop sets the initial state before any signal
    // arrives.
    for (const auto signal :
         { &TranslationPanelViewModel::inputTextChanged, &TranslationPanelViewModel::translatedTextChanged,
           &TranslationPanelViewModel::sourceLanguageChanged, &TranslationPanelViewModel::targetLanguageChanged,
           &TranslationPanelViewModel::isLoadingChanged, &TranslationPanelViewModel::errorMessageChanged,
           &TranslationPanelViewModel::blockedUsageSummaryChanged, &TranslationPanelViewModel::isFromSelectionChanged,
           &TranslationPanelViewModel::modeChanged, &TranslationPanelViewModel::verificationResultsChanged,
           &TranslationPanelViewModel::verificationResultChanged, &TranslationPanelViewModel::hasVerifiedChanged }) {
        connect(&m_viewModel, signal, this, &TranslationPanelView::refresh);
    }
    refresh();
}

// Each menu entry shows a language's flag and display name. Picking one sets the source or the
// target on the model, depending on `source`.
QToolButton *TranslationPanelView::languageButton(const QString &label, bool source)
{
    auto *button = new QToolButton;
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left direction puts the chevron after the text. The menu is switched back to
    // left-to-right so its entries read normally.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setIcon(IconCatalog::icon(QStringLiteral("chevron.down")));
    button->setIconSize(QSize(9, 9));
    button->setFont(PanelStyle::font(13, QFont::Medium));
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setToolTip(label + QStringLiteral(" language"));
    button->setAccessibleName(label);
    auto *menu = new QMenu(button);
    menu->setLayoutDirection(Qt::LeftToRight);
    for (const Language language : Language::allCases()) {
        QAction *action = menu->addAction(language.flag() + u' ' + language.displayName());
        action->setCheckable(true);
        // The raw value stored on each action lets updateLanguageButton find the selected language
        // by string comparison.
        action->setData(language.rawValue());
        connect(action, &QAction::triggered, this, [this, language, source] {
            if (source) {
                m_viewModel.setSourceLanguage(language);
            } else {
                m_viewModel.setTargetLanguage(language);
            }
        });
    }
    button->setMenu(menu);
    return button;
}

void TranslationPanelView::updateLanguageButton(QToolButton *button, bool source)
{
    const Language selected = source ? m_viewModel.sourceLanguage() : m_viewModel.targetLanguage();
    button->setText(selected.flag() + u' ' + selected.code());
    for (QAction *action : button->menu()->actions()) {
        // The action whose stored raw value matches the selection is ticked, and every other
        // action is unticked.
        action->setChecked(action->data().toString() == selected.rawValue());
    }
}

// Shortcut keys are read from settings again on every refresh, so changed settings take effect at
// the next view-model change. The swap tooltip, hotkey chip and footer text are updated at the
// same time.
void TranslationPanelView::applyShortcuts()
{
    const QKeySequence swap = sequence(m_settings.swapLanguagesShortcut());
    m_swapShortcut->setKey(swap);
    m_swapButton->setToolTip(QStringLiteral("Swap languages (")
                             + HotkeyDisplay::displayString(m_settings.swapLanguagesShortcut()) + u')');
    m_recaptureShortcut->setKey(sequence(m_settings.recaptureShortcut()));
    m_translateModeShortcut->setKey(sequence(m_settings.translateModeShortcut()));
    m_verifyModeShortcut->setKey(sequence(m_settings.verifyModeShortcut()));
    m_hotkeyChip->setText(PanelShortcuts::hotkeyChipText(m_settings));
    m_footer->setText(PanelShortcuts::footerShortcutText(m_settings));
}

void TranslationPanelView::refresh()
{
    const bool verify = m_viewModel.mode() == PanelMode::verify;
    m_translateMode->setChecked(!verify);
    m_verifyMode->setChecked(verify);
    updateLanguageButton(m_sourceButton, true);
    updateLanguageButton(m_targetButton, false);
    // Verify mode hides the target language button and shows the spacer in its place.
    m_targetButton->setVisible(!verify);
    m_targetSpace->setVisible(verify);

    const QString input = m_viewModel.inputText();
    m_fromSelection->setVisible(m_viewModel.isFromSelection());
    // With no input, the recapture button and the input card hide, and the placeholder with the
    // hotkey chip shows instead.
    m_recaptureButton->setVisible(!input.isEmpty());
    m_inputLabel->setText(input);
    m_inputCard->setVisible(!input.isEmpty());
    m_placeholder->setVisible(input.isEmpty());

    m_spinner->setVisible(m_viewModel.isLoading());
    m_actionLabel->setText(m_viewModel.actionButtonLabel());
    m_actionButton->setAccessibleName(m_viewModel.actionButtonLabel());
    // The enabled state follows canPerformAction, which also gates the Ctrl+Return shortcut.
    m_actionButton->setEnabled(m_viewModel.canPerformAction());

    applyShortcuts();
    rebuildResults();
    // The signal is emitted only after the results are rebuilt, so a listener that calls
    // fittingHeight measures the new content.
    Q_EMIT contentChanged();
}

void TranslationPanelView::rebuildResults()
{
    clear(m_resultsLayout);
    const bool verify = m_viewModel.mode() == PanelMode::verify;
    // The divider depends only on whether the model has results or an error message, not on the
    // mode.
    m_divider->setVisible(m_viewModel.hasResults() || m_viewModel.errorMessage().has_value());

    // In verify mode, once verification has run, a single backend result takes precedence, and
    // only without one is the list of results shown. In translate mode a non-empty translation
    // gives a card with the language pair, the selectable text and a hint.
    if (verify && m_viewModel.hasVerified()) {
        if (const auto result = m_viewModel.verificationResult()) {
            m_resultsLayout->addWidget(new OpenAIVerificationResultView(
                *result, m_viewModel.sourceLanguage(), m_viewModel.targetLanguage(), m_viewModel.inputText()));
        } else {
            m_resultsLayout->addWidget(new VerificationResultView(m_viewModel.verificationResults()));
        }
    } else if (!verify && !m_viewModel.translatedText().isEmpty()) {
        QFrame *translation = card(accent(), 0.04, 0.15, 8, 12);
        translation->layout()->setSpacing(6);
        const Language source = m_viewModel.sourceLanguage();
        const Language target = m_viewModel.targetLanguage();
        translation->layout()->addWidget(
            label(source.flag() + u' ' + source.code() + QStringLiteral(" → ") + target.flag() + u' ' + target.code(),
                  11, QFont::Normal, secondary()));
        QLabel *text
            = label(m_viewModel.translatedText(), 15, QFont::Normal, palette().color(QPalette::WindowText), true);
        text->setObjectName(QStringLiteral("translatedText"));
        translation->layout()->addWidget(text);
        translation->layout()->addWidget(
            label(QStringLiteral("Type the translation yourself to learn"), 11, QFont::Normal, secondary()));
        m_resultsLayout->addWidget(translation);
    }

    // A blocked usage summary takes the place of the error row; when both are present, only the
    // quota card is shown.
    if (const auto blocked = m_viewModel.blockedUsageSummary()) {
        m_resultsLayout->addWidget(new QuotaCard(*blocked));
    } else if (const auto error = m_viewModel.errorMessage()) {
        QFrame *row = card(red, 0.06, 0.15, 8, 10);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(icon(QStringLiteral("exclamationmark.triangle.fill"), 12), 0, Qt::AlignTop);
        QLabel *message = label(*error, 12, QFont::Normal, red);
        message->setObjectName(QStringLiteral("errorMessage"));
        line->addWidget(message, 1);
        qobject_cast<QVBoxLayout *>(row->layout())->addLayout(line);
        m_resultsLayout->addWidget(row);
    }
    // Shown now rather than on the next turn of the event loop, so the height is right at once.
    for (int i = 0; i < m_resultsLayout->count(); ++i) {
        // Every item in this layout was added with addWidget, so widget() is not null here.
        m_resultsLayout->itemAt(i)->widget()->show();
    }
    // With nothing added, the results widget hides and takes no spacing in the column.
    m_results->setVisible(m_resultsLayout->count() > 0);
}

// Measures the column's layout at the given width minus the 2 px of outer margin. It uses
// height-for-width when wrapped labels make the height depend on the width, then adds the 2 px
// back. For example, a width of 560 is measured at 558.
int TranslationPanelView::fittingHeight(int width) const
{
    QLayout *layout = m_column->layout();
    const int inner = width - 2;
    const int height
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner) : layout->totalSizeHint().height();
    return height + 2;
}

} // namespace kavel
