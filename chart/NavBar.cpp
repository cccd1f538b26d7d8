/*
 * Builds the block palette from the block catalogue: one header button per catalogue group,
 * stacked in a vertical layout, each followed by a scroll page of tool buttons for that group's
 * kinds, with only the active group's page shown. Captions, icons and buttons are held in vectors
 * read at kind minus one, and every lookup by kind goes through them. The event filter sits on
 * every header and item. It turns Return/Enter into clicks and Up/Down into focus steps along
 * KeyStops, and it turns a left-button drag on an item into a QDrag that carries the kind as MIME
 * data. SetActiveGroupIndex restarts LayoutMoved, which the filter reads to swallow mouse presses
 * just after the layout shifted.
 */
#include "chart/NavBar.h"

#include "blocks/BlockCatalogue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Takes the length from the view, so the text need not end in a null byte.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A pixel size rather than a point size, so the palette text takes the same pixels whatever the
// screen's DPI setting.
QFont PaletteFont() {
    QFont font(u"宋体"_s);
    font.setPixelSize(16);
    return font;
}

// Rendered for the screen's pixel ratio, so that the icon is sharp at 2 too.
QPixmap RenderIcon(int kind) {
    // Without an application object the ratio falls back to 1. Example: IconSize 38 at ratio 1.5
    // gives a 57-pixel square, which setDevicePixelRatio shows back at 38 logical pixels.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = int(std::ceil(TNavBar::IconSize * ratio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    // The kind is padded to two digits in the resource name, so kind 7 reads kind07.svg. A missing
    // or unreadable file leaves the pixmap transparent rather than failing.
    QSvgRenderer renderer(u":/icons/palette/kind%1.svg"_s.arg(kind, 2, 10, QLatin1Char('0')));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

TNavBar::TNavBar(QWidget* parent) : QWidget(parent) {
    setFixedWidth(145);
    // Captions and Icons are pushed in catalogue order and later read at kind - 1, so this relies
    // on the catalogue listing kinds from 1 upward without gaps.
    for (const TBlockKind& kind : BlockCatalogue()) {
        Captions.push_back(FromUtf8(kind.Caption));
        Icons.push_back(RenderIcon(kind.Kind));
    }
    // Buttons start out null. Only kinds that some group lists get a button, so ItemButton answers
    // nullptr for the rest.
    Buttons.assign(ItemCount, nullptr);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QFont font = PaletteFont();
    for (const TBlockGroup& entry : BlockGroups()) {
        // The index is taken before this group is pushed, so the header's lambda opens this very
        // group.
        const int index = int(Groups.size());
        TGroup group;
        group.Caption = FromUtf8(entry.Caption);
        // A kind belongs to the group whose catalogue entry it points at. The test compares
        // addresses, and the group's kinds keep catalogue order.
        for (const TBlockKind& kind : BlockCatalogue())
            if (kind.Group == &entry)
                group.Kinds.push_back(kind.Kind);

        group.Header = new QPushButton(group.Caption, this);
        group.Header->setFont(font);
        // Reached with Tab, like the items of the open group.
        group.Header->setFocusPolicy(Qt::TabFocus);
        // Without the filter, Return and the arrow keys on a header would not reach eventFilter.
        group.Header->installEventFilter(this);
        group.Header->setMinimumHeight(26);
        // Header: button face with button text, the look of a group bar.
        group.Header->setStyleSheet(
            u"QPushButton { background: palette(button); color: palette(button-text);"
            " border: 1px solid palette(mid); padding: 2px; }"_s);
        connect(group.Header, &QPushButton::clicked, this,
                [this, index] { SetActiveGroupIndex(index); });
        layout->addWidget(group.Header);

        auto* items = new QWidget;
        items->setAutoFillBackground(true);
        QPalette pal = items->palette();
        pal.setColor(QPalette::Window, Qt::white);
        items->setPalette(pal);
        auto* itemLayout = new QVBoxLayout(items);
        itemLayout->setContentsMargins(2, 6, 2, 6);
        itemLayout->setSpacing(4);
        for (int kind : group.Kinds) {
            auto* button = new QToolButton(items);
            button->setText(Captions[size_t(kind - 1)]);
            button->setToolTip(Captions[size_t(kind - 1)]);
            button->setIcon(QIcon(Icons[size_t(kind - 1)]));
            button->setIconSize(QSize(IconSize, IconSize));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            button->setFont(font);
            // Tab and the arrows reach it; a click leaves the focus where it
            // was (on the chart).
            button->setFocusPolicy(Qt::TabFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The captions stay dark on the white item background so that
            // they can be read.
            button->setStyleSheet(u"QToolButton { color: black; }"
                                  " QToolButton:focus { border: 1px dotted black; }"_s);
            // A click reports only the kind; inserting it is left to whoever listens.
            connect(button, &QToolButton::clicked, this, [this, kind] { emit ItemClicked(kind); });
            // eventFilter reads this property to tell an item from a header. Headers have none, so
            // they read 0.
            button->setProperty("paletteKind", kind);
            button->installEventFilter(this);
            itemLayout->addWidget(button);
            Buttons[size_t(kind - 1)] = button;
        }
        itemLayout->addStretch(1);

        group.Page = new QScrollArea(this);
        group.Page->setWidget(items);
        group.Page->setWidgetResizable(true);
        group.Page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        group.Page->setFrameShape(QFrame::NoFrame);
        // The page only scrolls its items; the keys belong to them.
        group.Page->setFocusPolicy(Qt::NoFocus);
        // Stretch 1 gives the remaining height to the page; Qt layouts leave hidden pages no room,
        // so the open page takes it all.
        layout->addWidget(group.Page, 1);
        Groups.push_back(group);
    }
    // Set to -1 so that SetActiveGroupIndex(0) passes its equality check and really hides every
    // page but the first; the member starts at 0.
    ActiveGroup = -1;
    SetActiveGroupIndex(0);
    LayoutMoved.invalidate(); // the first look is no move
}

// The caller owns the returned object; QDrag::setMimeData takes it over.
QMimeData* PaletteKindMimeData(int kind) {
    auto* data = new QMimeData;
    data->setData(PaletteKindMimeType, QByteArray::number(kind));
    return data;
}

// Answers 0 for null data, a missing format, text that is not a number, or a kind outside
// 1..ItemCount, so callers test against 0 alone.
int PaletteKindOf(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(PaletteKindMimeType))
        return 0;
    bool ok = false;
    const int kind = data->data(PaletteKindMimeType).toInt(&ok);
    return ok && kind >= 1 && kind <= TNavBar::ItemCount ? kind : 0;
}

bool TNavBar::eventFilter(QObject* watched, QEvent* event) {
    // From the keyboard: Enter or Space on an item inserts it, on a header
    // opens its group; Up and Down walk the headers and the open group's
    // items.
    if (event->type() == QEvent::KeyPress) {
        // qobject_cast to QAbstractButton covers headers and items alike.
        auto* focused = qobject_cast<QAbstractButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only keys without modifiers are taken, so Shift or Ctrl with the arrows still gets Qt's
        // default handling.
        if (focused && key->modifiers() == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // click() fires the same clicked handlers as the mouse: ItemClicked for an item,
                // opening its group for a header.
                focused->click();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                StepFocus(focused, key->key() == Qt::Key_Down ? 1 : -1);
                return true;
            default:
                break;
            }
        }
    }
    // Only items carry paletteKind. Headers and other watched objects read 0 and fall through to
    // the default filter.
    auto* button = qobject_cast<QToolButton*>(watched);
    const int kind = button ? button->property("paletteKind").toInt() : 0;
    if (kind == 0)
        return QWidget::eventFilter(watched, event);
    // A press that comes right after a group opened was aimed at what stood
    // there before the headers moved (a header), not at the item that
    // moved under the pointer: it does nothing.
    if ((event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick) &&
        LayoutMoved.isValid() && LayoutMoved.elapsed() < MovedLayoutGraceMs)
        return true;
    // Each left press records where a drag would be measured from.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            DragStart = press->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The drag starts once the Manhattan distance reaches the platform's drag distance.
        // Example: a press at (10,10) and a move to (14,13) give 7.
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - DragStart).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Dragged onto a spot of the chart the item is inserted there; the
            // press must not also count as a click.
            button->setDown(false);
            // The drag is parented to the button. exec blocks until the drop, and returning true
            // keeps the move from the button.
            auto* drag = new QDrag(button);
            drag->setMimeData(PaletteKindMimeData(kind));
            drag->setPixmap(Icons[size_t(kind - 1)]);
            // The pointer holds the icon at its centre, (19, 19) for a 38-pixel icon.
            drag->setHotSpot(QPoint(IconSize / 2, IconSize / 2));
            drag->exec(Qt::CopyAction);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// These accessors check their index and answer an empty value, or nullptr, out of range.
QString TNavBar::GroupCaption(int group) const {
    return group >= 0 && group < GroupCount() ? Groups[size_t(group)].Caption : QString();
}

std::vector<int> TNavBar::GroupItems(int group) const {
    return group >= 0 && group < GroupCount() ? Groups[size_t(group)].Kinds : std::vector<int>();
}

// Out-of-range indices and the group already open are ignored. Otherwise only the chosen page is
// shown, and LayoutMoved restarts the grace period the filter checks.
void TNavBar::SetActiveGroupIndex(int group) {
    if (group < 0 || group >= GroupCount() || group == ActiveGroup)
        return;
    ActiveGroup = group;
    for (int i = 0; i < GroupCount(); ++i)
        Groups[size_t(i)].Page->setVisible(i == group);
    LayoutMoved.start();
}

QString TNavBar::ItemCaption(int kind) const {
    return kind >= 1 && kind <= ItemCount ? Captions[size_t(kind - 1)] : QString();
}

QPixmap TNavBar::ItemIcon(int kind) const {
    return kind >= 1 && kind <= ItemCount ? Icons[size_t(kind - 1)] : QPixmap();
}

QAbstractButton* TNavBar::ItemButton(int kind) const {
    return kind >= 1 && kind <= ItemCount ? Buttons[size_t(kind - 1)] : nullptr;
}

QAbstractButton* TNavBar::GroupButton(int group) const {
    return group >= 0 && group < GroupCount() ? Groups[size_t(group)].Header : nullptr;
}

// Groups are checked in order for a visible page. Before the widget is shown no page counts as
// visible, and then focus, like for an open group without items, falls to the first header.
void TNavBar::FocusFirstItem() {
    for (const TGroup& group : Groups)
        if (group.Page->isVisible() && !group.Kinds.empty()) {
            QAbstractButton* first = Buttons[size_t(group.Kinds.front() - 1)];
            first->setFocus(Qt::TabFocusReason);
            group.Page->ensureWidgetVisible(first);
            return;
        }
    if (!Groups.empty())
        Groups.front().Header->setFocus(Qt::TabFocusReason);
}

// Headers and items in the order they stand on screen, top to bottom, so Up and Down follow what
// the user sees.
std::vector<QAbstractButton*> TNavBar::KeyStops() const {
    std::vector<QAbstractButton*> stops;
    for (const TGroup& group : Groups) {
        stops.push_back(group.Header);
        if (group.Page->isVisible())
            for (int kind : group.Kinds)
                stops.push_back(Buttons[size_t(kind - 1)]);
    }
    return stops;
}

// Does not wrap: Up on the first stop or Down on the last does nothing. A button not among the
// stops, such as an item of a hidden group, is ignored. The page holding the new focus scrolls it
// into view.
void TNavBar::StepFocus(QAbstractButton* from, int step) {
    const std::vector<QAbstractButton*> stops = KeyStops();
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end())
        return;
    const std::ptrdiff_t to = (at - stops.begin()) + step;
    if (to < 0 || to >= std::ptrdiff_t(stops.size()))
        return;
    QAbstractButton* next = stops[size_t(to)];
    next->setFocus(Qt::TabFocusReason);
    for (const TGroup& group : Groups)
        if (group.Page->isAncestorOf(next))
            group.Page->ensureWidgetVisible(next);
}
