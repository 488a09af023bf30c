/*
 * Builds the first-run wizard from three parts: a row of step dots, a stack of five step pages,
 * and a Back and primary button bar. An OnboardingViewModel drives all of them. Input flows one
 * way into the view model: Back, the primary action, the language choices, the permission buttons
 * and the account step's advance callback. Each changed signal from the view model or from the
 * shortcut recorder runs refresh. refresh pulls the step, button titles and states, chosen
 * languages, shortcut texts and permission status back into the widgets. stepPage lays out each
 * page and wraps it in a StepScrollArea, so a page's position in the stack is its step number.
 */
#include "ui/onboarding/OnboardingView.h"

#include "ui/settings/HotkeyRecorderView.h"

#include "core/app/PlatformWording.h"
#include "core/onboarding/OnboardingViewModel.h"
#include "core/settings/KavelSettings.h"
#include "ui/IconCatalog.h"
#include "ui/account/AccountAuthView.h"
#include "ui/onboarding/StepDots.h"
#include "ui/onboarding/StepScrollArea.h"
#include "ui/settings/HotkeyRecorderView.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kavel {

namespace {

// Colours come from palette roles, so the button follows the current light or dark theme, and the
// disabled rule greys it out while it is disabled.
const QString kProminentStyle
    = QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
                     " border-radius: 6px; padding: 5px 16px; font-weight: 600; }"
                     "QPushButton:disabled { background: palette(mid); color: palette(window); }");

// Sunken horizontal rule; the constructor puts one under the dots and one above the navigation
// bar.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton *prominentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(kProminentStyle);
    return button;
}

// Fills the box with every Language case, showing flag and name but storing the raw value as item
// data; refresh selects by that data and pickedLanguage reads it back.
QComboBox *languagePicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setFixedWidth(180);
    for (Language language : Language::allCases()) {
        picker->addItem(language.flag() + QLatin1Char(' ') + language.displayName(), language.rawValue());
    }
    return picker;
}

// Turns the chosen item's stored raw value back into a Language; a value that no case accepts
// falls back to English instead of failing.
Language pickedLanguage(const QComboBox *picker, int index)
{
    return Language::fromRawValue(picker->itemData(index).toString()).value_or(Language::english);
}

} // namespace

// m_steps must exist before any page is built, because stepPage parents each StepScrollArea to it.
// Every control builder must also run before the closing refresh, which dereferences all the
// widget fields without null checks.
OnboardingView::OnboardingView(OnboardingViewModel &viewModel, const AccountSignIn &signIn,
                               std::function<void()> onDismiss, QWidget *parent,
                               std::optional<HotkeyRecorder::Services> shortcutRecorder)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setFixedSize(fixedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The dot count comes from totalSteps while five pages are added below; refresh feeds the same
    // step index to both, so the two counts have to agree.
    m_dots = new StepDots(OnboardingViewModel::totalSteps, this);
    layout->addSpacing(20);
    layout->addWidget(m_dots);
    layout->addSpacing(16);
    layout->addWidget(divider(this));

    m_steps = new QStackedWidget(this);
    // Pages are added in step order, because refresh shows the page whose stack index equals the
    // view model's current step; inserting or reordering a page here shifts every later step.
    m_steps->addWidget(stepPage({ .symbol = QStringLiteral("character.book.closed.fill"),
                                  .symbolSize = 56,
                                  .title = QStringLiteral("Welcome to Kavel"),
                                  .titleStyle = TextStyle::largeTitle,
                                  .text = QStringLiteral("Kavel captures text from any app to help you translate, "
                                                         "verify your writing, and learn new words"),
                                  .textStyle = TextStyle::title3,
                                  .textMargin = 40,
                                  .spacing = 20 },
                                nullptr));
    m_steps->addWidget(stepPage({ .symbol = QStringLiteral("person.crop.circle.badge.checkmark"),
                                  .title = QStringLiteral("Sign in with your Tornic account"),
                                  .text = PlatformWording::forLinux(QStringLiteral(
                                      "Use the same account-backed session as iOS so this Mac shares credits and "
                                      "restores your backend access automatically.")),
                                  .textMargin = 30,
                                  .spacing = 18 },
                                accountControls(signIn)));
    m_steps->addWidget(stepPage({ .symbol = QStringLiteral("globe"),
                                  .title = QStringLiteral("Language Setup"),
                                  .text = QStringLiteral("Choose your native language and the language you want to "
                                                         "translate to") },
                                languageControls()));
    // This page has no body text; its wording lives in m_shortcutText, which refresh fills.
    m_steps->addWidget(stepPage({ .symbol = QStringLiteral("keyboard"), .title = QStringLiteral("Global Shortcut") },
                                shortcutControls(shortcutRecorder)));
    m_steps->addWidget(
        stepPage({ .symbol = QStringLiteral("hand.raised.fill"),
                   .title = QStringLiteral("Accessibility Permission"),
                   .text = QStringLiteral("Kavel reads the text you've typed to extract words for "
                                          "translation. Backend-powered translation and verification "
                                          "requests are sent only through your Tornic account session.") },
                 accessibilityControls()));
    layout->addWidget(m_steps, 1);
    layout->addWidget(divider(this));

    auto *navigation = new QHBoxLayout;
    navigation->setContentsMargins(24, 16, 24, 16);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_primary = prominentButton(QString(), this);
    m_primary->setObjectName(QStringLiteral("onboarding_primary_button"));
    // The text starts empty; refresh, run at the end of this constructor, sets the current step's
    // title and enabled state.
    m_primary->setDefault(true);
    navigation->addWidget(m_back);
    navigation->addStretch(1);
    navigation->addWidget(m_primary);
    layout->addLayout(navigation);

    // The buttons only forward to the view model; nothing on screen changes until it emits changed
    // and refresh runs.
    connect(m_back, &QPushButton::clicked, &m_viewModel, &OnboardingViewModel::goBack);
    connect(m_primary, &QPushButton::clicked, &m_viewModel, &OnboardingViewModel::primaryAction);
    connect(&m_viewModel, &OnboardingViewModel::changed, this, &OnboardingView::refresh);
    // onDismiss is connected only when given, with this view as context, so the connection ends
    // when the view is destroyed; without it dismissRequested goes unanswered here.
    if (onDismiss) {
        connect(&m_viewModel, &OnboardingViewModel::dismissRequested, this, std::move(onDismiss));
    }
    refresh();
}

// Builds one page from top to bottom between two equal stretches, so the block sits vertically
// centred: icon at symbolSize, title, optional body text inset by textMargin, then the controls.
// Controls built with parent this are reparented to the page. The page starts without a parent and
// is handed to a StepScrollArea under m_steps, which takes it as its scrolled widget.
QWidget *OnboardingView::stepPage(const StepText &step, QWidget *controls)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(step.spacing);
    layout->addStretch(1);

    auto *symbol = new QLabel(page);
    const QIcon icon = IconCatalog::icon(step.symbol);
    symbol->setPixmap(icon.pixmap(step.symbolSize, step.symbolSize));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    QLabel *title = TextStyles::label(step.title, step.titleStyle, false, page);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // An empty text leaves the page without a body label, as on the shortcut page.
    QLabel *text = step.text.isEmpty() ? nullptr : TextStyles::label(step.text, step.textStyle, true, page);
    if (text) {
        text->setAlignment(Qt::AlignCenter);
        text->setContentsMargins(step.textMargin, 0, step.textMargin, 0);
        layout->addWidget(text);
    }
    if (controls) {
        controls->setParent(page);
        // Controls that ask to expand horizontally, as the shortcut and accessibility controls do,
        // take the full page width; the fixed-width account view and the language grid are centred
        // instead.
        if (controls->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
            layout->addWidget(controls);
        } else {
            // Centred by stretches rather than alignment, so its wrapped texts keep their height.
            auto *centred = new QHBoxLayout;
            centred->addStretch(1);
            centred->addWidget(controls);
            centred->addStretch(1);
            layout->addLayout(centred);
        }
    }
    layout->addStretch(1);

    return new StepScrollArea(page, m_steps);
}

// The account step advances through the callback handed to AccountAuthView rather than the primary
// button; the captured pointer is the caller's view model held by m_viewModel.
QWidget *OnboardingView::accountControls(const AccountSignIn &signIn)
{
    auto *view = new AccountAuthView(
        signIn, false, [model = &m_viewModel] { model->advanceFromAccountStep(); }, this);
    view->setObjectName(QStringLiteral("onboarding_account_view"));
    view->setFixedWidth(360);
    return view;
}

// Two labelled pickers in a two-column grid: fixed-width, right-aligned labels in column 0 and
// pickers in column 1, with setBuddy tying each label to its picker.
QWidget *OnboardingView::languageControls()
{
    auto *controls = new QWidget(this);
    auto *grid = new QGridLayout(controls);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    m_native = languagePicker(controls);
    m_native->setObjectName(QStringLiteral("onboarding_native_language"));
    m_target = languagePicker(controls);
    m_target->setObjectName(QStringLiteral("onboarding_target_language"));
    int row = 0;
    for (const auto &[text, picker] : { std::pair { QStringLiteral("Native Language"), m_native },
                                        std::pair { QStringLiteral("Target Language"), m_target } }) {
        auto *label = new QLabel(text, controls);
        label->setFixedWidth(130);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(picker);
        grid->addWidget(label, row, 0);
        grid->addWidget(picker, row, 1);
        ++row;
    }
    // activated fires only for a user's choice, not for setCurrentIndex, so refresh writing the
    // view model's languages back into the pickers does not call the setters again.
    connect(m_native, &QComboBox::activated, this,
            [this](int index) { m_viewModel.setNativeLanguage(pickedLanguage(m_native, index)); });
    connect(m_target, &QComboBox::activated, this,
            [this](int index) { m_viewModel.setTargetLanguage(pickedLanguage(m_target, index)); });
    return controls;
}

// m_shortcutText and m_footnote are created whether or not a recorder is given, since refresh
// always writes them; a recorder view, when present, sits between them.
QWidget *OnboardingView::shortcutControls(const std::optional<HotkeyRecorder::Services> &recorder)
{
    auto *controls = new QWidget(this);
    controls->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(controls);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(8);
    m_shortcutText = TextStyles::label(QString(), TextStyle::subheadline, true, controls);
    m_shortcutText->setObjectName(QStringLiteral("onboarding_shortcut_text"));
    m_shortcutText->setTextFormat(Qt::MarkdownText);
    m_shortcutText->setAlignment(Qt::AlignCenter);
    m_footnote = TextStyles::label(QString(), TextStyle::caption, true, controls);
    m_footnote->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_shortcutText);
    if (recorder) {
        // No owner callback: a saved recording becomes the verify hotkey.
        auto *recorderView = new HotkeyRecorderView(*recorder, recorder->settings.currentHotkey(), {}, {}, controls);
        recorderView->setAccessibleName(QStringLiteral("Verify shortcut"));
        // The recorder's changed signal also runs refresh, so the shortcut text, footnote and
        // primary button are read again after a recording.
        connect(&recorderView->recorder(), &HotkeyRecorder::changed, this, &OnboardingView::refresh);
        layout->addWidget(recorderView, 0, Qt::AlignHCenter);
    }
    layout->addWidget(m_footnote);
    return controls;
}

// A status row on top, with a 10-pixel dot and a one-line label between stretches, then the grant
// controls, which refresh hides once permission is granted.
QWidget *OnboardingView::accessibilityControls()
{
    auto *controls = new QWidget(this);
    controls->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *status = new QHBoxLayout;
    status->setContentsMargins(0, 4, 0, 4);
    status->addStretch(1);
    m_permissionDot = new QLabel(controls);
    m_permissionDot->setFixedSize(10, 10);
    m_permissionStatus = TextStyles::label(QString(), TextStyle::subheadline, false, controls);
    m_permissionStatus->setWordWrap(false);
    status->addWidget(m_permissionDot);
    status->addWidget(m_permissionStatus);
    status->addStretch(1);
    layout->addLayout(status);

    m_permissionControls = new QWidget(controls);
    auto *permission = new QVBoxLayout(m_permissionControls);
    permission->setContentsMargins(0, 0, 0, 0);
    permission->setSpacing(10);
    auto *grant = prominentButton(QStringLiteral("Grant Permission"), m_permissionControls);
    QLabel *caption
        = TextStyles::label(PlatformWording::forLinux(QStringLiteral(
                                "Or open System Settings > Privacy & Security > Accessibility, then enable Kavel")),
                            TextStyle::caption, true, m_permissionControls);
    caption->setAlignment(Qt::AlignCenter);
    caption->setContentsMargins(20, 0, 20, 0);
    auto *checkAgain = new QPushButton(QStringLiteral("Check Again"), m_permissionControls);
    permission->addWidget(grant, 0, Qt::AlignHCenter);
    permission->addWidget(caption);
    permission->addWidget(checkAgain, 0, Qt::AlignHCenter);
    layout->addWidget(m_permissionControls);

    // Both buttons only ask the view model; the status row and the grant controls' visibility
    // change when its changed signal reaches refresh.
    connect(grant, &QPushButton::clicked, &m_viewModel, &OnboardingViewModel::grantPermission);
    connect(checkAgain, &QPushButton::clicked, &m_viewModel, &OnboardingViewModel::checkAgain);
    return controls;
}

// Reads the whole view state from the view model each time, so it can run after any change, in any
// order, and right after construction.
void OnboardingView::refresh()
{
    const int step = m_viewModel.currentStep();
    m_dots->setCurrent(step);
    m_steps->setCurrentIndex(step);
    m_back->setVisible(m_viewModel.showsBack());
    m_primary->setText(m_viewModel.primaryTitle());
    m_primary->setEnabled(m_viewModel.isPrimaryEnabled());

    // findData returns -1 for a raw value that no item carries, and setCurrentIndex(-1) then
    // leaves the picker with no selection.
    m_native->setCurrentIndex(m_native->findData(m_viewModel.nativeLanguage().rawValue()));
    m_target->setCurrentIndex(m_target->findData(m_viewModel.targetLanguage().rawValue()));
    m_shortcutText->setText(m_viewModel.shortcutText());
    m_footnote->setText(m_viewModel.translateShortcutFootnote());

    // The dot and the status text share one colour per state; a 10-pixel label with a 5-pixel
    // border radius draws the dot as a circle.
    const bool granted = m_viewModel.accessibilityGranted();
    const QString colour = granted ? QStringLiteral("#34c759") : QStringLiteral("#ff3b30");
    m_permissionDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(colour));
    m_permissionStatus->setText(granted ? QStringLiteral("Permission granted")
                                        : QStringLiteral("Permission not granted"));
    m_permissionStatus->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    m_permissionControls->setVisible(!granted);
}

} // namespace kavel
