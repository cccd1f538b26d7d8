/*
 * Fills the speech dialog's phrase box from the phrase list in the program's folder and answers
 * phrase lookups by position. The static members forward to the phrase-list module's free
 * functions, and LoadPhrases is what sets the list and widens the open drop-down to fit.
 */
#include "blocks/dialogs/frmVOICEX.h"

#include "ui_frmVOICEX.h"

#include "blocks/PhraseList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>

using namespace Qt::StringLiterals;

TFormVOICEX::TFormVOICEX(QWidget* parent) : TBlockDialog(parent), ui(new Ui::TFormVOICEX) {
    ui->setupUi(this);
    SetUpFrame();
    ui->Label2->setFont(DialogFont(14));
    FormCreate();
}

TFormVOICEX::~TFormVOICEX() = default;

QComboBox* TFormVOICEX::ComboBox1() const {
    return ui->ComboBox1;
}

QString TFormVOICEX::PhraseFileName() {
    return ::PhraseFileName();
}

void TFormVOICEX::FormCreate() {
    LoadPhrases(QCoreApplication::applicationDirPath());
}

QStringList TFormVOICEX::ReadPhraseList(const QString& directory) {
    return ::ReadPhraseList(directory);
}

void TFormVOICEX::LoadPhrases(const QString& directory) {
    const QStringList phrases = ReadPhraseList(directory);
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(phrases);
    ui->ComboBox1->setCurrentIndex(0);

    // The closed box keeps the window's width; the open list is as wide as
    // the longest phrase, so every phrase can be read in full.
    const QFontMetrics metrics(ui->ComboBox1->view()->font());
    int widest = 0;
    for (const QString& phrase : phrases)
        widest = qMax(widest, metrics.horizontalAdvance(phrase));
    // The extra 32 pixels leave room beyond the text: a widest phrase of 200 pixels gives a list
    // at least 232 wide.
    ui->ComboBox1->view()->setMinimumWidth(widest + 32);
}

int TFormVOICEX::PhraseCount() const {
    return ui->ComboBox1->count();
}

QString TFormVOICEX::Phrase(int index) const {
    return index >= 0 && index < PhraseCount() ? ui->ComboBox1->itemText(index) : QString();
}

QString TFormVOICEX::PhraseOrNumber(int index) const {
    // A number outside the list, say 130 with 128 entries, shows as "130".
    return index >= 0 && index < PhraseCount() ? Phrase(index) : QString::number(index);
}
