/*
 * Turns stored hotkey configurations into Qt key combinations and into the text the panel shows
 * for its shortcuts. A key code resolves through a fixed table of printable characters or through
 * two named keys, and the modifier bits are mapped onto Qt's flags. The chip and footer texts join
 * the display strings of the settings' current shortcuts.
 */
#include "core/panel/PanelShortcuts.h"

#include "core/hotkey/HotkeyDisplay.h"
#include "core/settings/KavelSettings.h"

#include <QHash>

namespace kavel::PanelShortcuts {

namespace {

const QHash<quint16, char16_t> &keyEquivalentMap()
{
    // Built once on first use and shared by every later lookup; key codes missing from it fall
    // through to the checks below.
    static const QHash<quint16, char16_t> map {
        { 0, u'a' },  { 1, u's' },  { 2, u'd' },   { 3, u'f' },  { 4, u'h' },  { 5, u'g' },   { 6, u'z' },
        { 7, u'x' },  { 8, u'c' },  { 9, u'v' },   { 11, u'b' }, { 12, u'q' }, { 13, u'w' },  { 14, u'e' },
        { 15, u'r' }, { 16, u'y' }, { 17, u't' },  { 18, u'1' }, { 19, u'2' }, { 20, u'3' },  { 21, u'4' },
        { 22, u'6' }, { 23, u'5' }, { 24, u'=' },  { 25, u'9' }, { 26, u'7' }, { 27, u'-' },  { 28, u'8' },
        { 29, u'0' }, { 30, u']' }, { 31, u'o' },  { 32, u'u' }, { 33, u'[' }, { 34, u'i' },  { 35, u'p' },
        { 37, u'l' }, { 38, u'j' }, { 39, u'\'' }, { 40, u'k' }, { 41, u';' }, { 42, u'\\' }, { 43, u',' },
        { 44, u'/' }, { 45, u'n' }, { 46, u'm' },  { 47, u'.' }, { 49, u' ' }, { 50, u'`' },
    };
    return map;
}

QString display(const HotkeyConfig &config)
{
    return HotkeyDisplay::displayString(config);
}

} // namespace

std::optional<QKeyCombination> shortcut(const HotkeyConfig &config)
{
    Qt::Key key;
    if (const auto it = keyEquivalentMap().constFind(config.keyCode); it != keyEquivalentMap().cend()) {
        // Letters are upper-cased because Qt's key enum uses the upper-case code point, so 'a'
        // becomes Qt::Key_A.
        key = static_cast<Qt::Key>(QChar(*it).toUpper().unicode());
    } else if (config.keyCode == 53) {
        key = Qt::Key_Escape;
    } else if (config.keyCode == 36) {
        key = Qt::Key_Return;
    } else {
        // Any other code has no Qt equivalent here, so the hotkey gets no shortcut.
        return std::nullopt;
    }
    Qt::KeyboardModifiers modifiers;
    const quint64 bits = config.modifierFlagsRawValue;
    // Qt's ControlModifier stands for the Command key on macOS and MetaModifier for Control, hence
    // the crossing.
    modifiers.setFlag(Qt::ControlModifier, bits & ModifierFlag::command);
    modifiers.setFlag(Qt::MetaModifier, bits & ModifierFlag::control);
    modifiers.setFlag(Qt::AltModifier, bits & ModifierFlag::option);
    modifiers.setFlag(Qt::ShiftModifier, bits & ModifierFlag::shift);
    return QKeyCombination(modifiers, key);
}

QString hotkeyChipText(const KavelSettings &settings)
{
    return display(settings.currentHotkey()) + QStringLiteral(" verify  •  ")
        + display(settings.currentTranslateHotkey()) + QStringLiteral(" translate");
}

QString footerShortcutText(const KavelSettings &settings)
{
    // Unlike the chip, the footer also lists recapture, swap and the two mode shortcuts, and it
    // shows Esc as a fixed close key.
    return display(settings.currentHotkey()) + QStringLiteral(" verify  •  ")
        + display(settings.currentTranslateHotkey()) + QStringLiteral(" translate  •  ")
        + display(settings.recaptureShortcut()) + QStringLiteral(" recapture  •  ")
        + display(settings.swapLanguagesShortcut()) + QStringLiteral(" swap  •  ")
        + display(settings.translateModeShortcut()) + u'/' + display(settings.verifyModeShortcut())
        + QStringLiteral(" mode  •  Esc close");
}

} // namespace kavel::PanelShortcuts
