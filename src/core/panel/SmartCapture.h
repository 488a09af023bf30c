#pragma once

#include "core/panel/PanelTextSource.h"

#include <QStringView>

namespace kavel {

class TranslationPanelViewModel;

// Fills the view model from one capture: the selection, else the sentence (verify) or the word
// (translate) before the caret, sanitised, with the text around it as context.
class SmartCapture
{
public:
    static constexpr qsizetype selectionContextCharacters = 200;

    SmartCapture() = delete;

    static void apply(TranslationPanelViewModel &viewModel, const PanelTextSource::Capture &capture);

    // At most maxCharacters user-perceived characters before [start, end), the range itself and
    // at most maxCharacters after it. Offsets are UTF-16 units.
    static QString textAroundSelection(QStringView text, qsizetype start, qsizetype end, qsizetype maxCharacters);
};

} // namespace kavel
