#pragma once

// The double-click editing flow: the selected block's record fills its
// kind's dialog, and on OK the record is rebuilt from the dialog's controls,
// with the chart text and height of the kinds that show a value. The dialogs
// stay passive; this is the one place where records and controls meet, and
// where the jumps' and the call's name boxes are given the names the chart
// defines.

#include "blocks/editing/BlockDialogs.h"

#include <cstddef>
#include <functional>

class QDialog;
class TDocument;
class TSimpleXML;

class TBlockEditor {
public:
    // Shows a dialog modally and returns its result; tests replace it.
    using TShowModal = std::function<int(QDialog*)>;

    // A confirmed dialog's change, or its 删除, is one of the document's
    // edits; a cancelled dialog changes nothing.
    TBlockEditor(TDocument& document, TSimpleXML& scratch, const TBlockDialogs& dialogs);

    void SetShowModal(TShowModal show) { ShowModal = std::move(show); }

    // Edits the document's selected block, if the selection is one block.
    void FlowChart1DblClick();

private:
    TDocument& Doc;
    TSimpleXML& SimpleXML1;
    TBlockDialogs Dialogs;
    TShowModal ShowModal;
};
