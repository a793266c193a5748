/*
 * Turns a forms::WindowLayout into widgets and menu items and keeps them in step with it. The
 * constructor makes the controls and makeMenus() the menus; both record what they make by name,
 * and widget() and action() search those records. apply() then looks up each control and menu item
 * of a layout and copies its state over. A layout with menus therefore needs makeMenus() before
 * apply(), and a name that was not made stops the program. The parent and the menu bar own the
 * widgets; the records only point to them.
 */
#include "ui/form_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVariant>
#include <climits>

#include "ui/look.h"
#include "ui/text.h"

namespace corvatel::ui {
namespace {

// Uses the font scale in force at the call. apply() sets no places, so FitDefaultFont() has to run
// before the widgets are made.
QRect ToPixels(const forms::Rect& r) { return TwipsRect(r.x, r.y, r.width, r.height); }

// Sets what stays fixed: name, place, colours and the items of a drop-down list. The text of a
// text box and the rows of a list box are left empty here and come with the first apply().
QWidget* Make(QWidget* parent, const forms::Control& c) {
    const QString caption = FromBytes(c.text);
    switch (c.kind) {
        case forms::ControlKind::Label: {
            auto* l = new QLabel(caption, parent);
            l->setObjectName(QString::fromStdString(c.name));
            l->setGeometry(ToPixels(c.rect));
            PaintBlack(l);
            // The window behind is black already; a label that paints no
            // background never hides the end of a neighbour's text.
            l->setAutoFillBackground(false);
            if (c.align == forms::Align::Centre) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // Comes after the centring on purpose or not, it wins: a wrapped label is left-aligned
            // whatever its align says.
            if (c.wordWrap) {
                l->setWordWrap(true);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            // A label that takes the size of its text, keeping its place.
            if (c.autoSize) l->resize(l->sizeHint());
            return l;
        }
        case forms::ControlKind::TextBox: {
            QLineEdit* t = MakeTextBox(parent, c.name.c_str(), ToPixels(c.rect));
            t->setAcceptDrops(c.acceptsDrops);
            return t;
        }
        case forms::ControlKind::Button: {
            QPushButton* b = MakeButton(parent, c.name.c_str(), caption, ToPixels(c.rect));
            if (c.defaultButton) b->setDefault(true);
            return b;
        }
        case forms::ControlKind::ListBox: {
            auto* list = new QListWidget(parent);
            list->setObjectName(QString::fromStdString(c.name));
            list->setGeometry(ToPixels(c.rect));
            // applyControl() matches rows to items by index, so the list must keep the layout's
            // order.
            list->setSortingEnabled(false);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            PaintTextBox(list);
            return list;
        }
        case forms::ControlKind::DropDownList: {
            auto* box = new QComboBox(parent);
            box->setObjectName(QString::fromStdString(c.name));
            box->setGeometry(ToPixels(c.rect));
            for (const std::string& item : c.items) box->addItem(FromBytes(item));
            box->setCurrentIndex(c.selected);
            PaintDropDown(box);
            return box;
        }
    }
    return nullptr;
}

}  // namespace

// The widgets come first, as the tab order looks them up by name. Neighbours are linked in pairs:
// A, B, C gives A to B, then B to C; with fewer than two names the loop does nothing.
FormWidgets::FormWidgets(QWidget* parent, const forms::WindowLayout& layout) {
    for (const forms::Control& c : layout.controls) widgets_.emplace_back(c.name, Make(parent, c));
    // Hidden and disabled ones are passed over.
    for (std::size_t i = 1; i < layout.tabOrder.size(); ++i)
        QWidget::setTabOrder(widget(layout.tabOrder[i - 1]), widget(layout.tabOrder[i]));
}

// The first match wins if a name occurs twice. The length goes to the message with the pointer
// because a string_view need not end in a zero. get() casts the result unchecked, so its caller
// must name the right type.
QWidget* FormWidgets::widget(std::string_view name) const {
    for (const auto& [n, w] : widgets_)
        if (n == name) return w;
    qFatal("no control %.*s", static_cast<int>(name.size()), name.data());
}

QAction* FormWidgets::action(std::string_view name) const {
    for (const auto& [n, a] : actions_)
        if (n == name) return a;
    qFatal("no menu item %.*s", static_cast<int>(name.size()), name.data());
}

// Makes two levels: the entries of the bar and the items under each. An entry without items
// becomes a plain action on the bar.
void FormWidgets::makeMenus(QMenuBar* bar, const forms::WindowLayout& layout) {
    for (const forms::MenuItem& top : layout.menus) {
        const QString name = QString::fromStdString(top.name);
        if (top.items.empty()) {
            QAction* a = bar->addAction(FromBytes(top.caption));
            a->setObjectName(name);
            actions_.emplace_back(top.name, a);
            continue;
        }
        QMenu* menu = bar->addMenu(FromBytes(top.caption));
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        // The menu is recorded through its action, so applyMenu() can enable or disable a whole
        // menu just as it does a single item.
        actions_.emplace_back(top.name, menu->menuAction());
        for (const forms::MenuItem& item : top.items) {
            QAction* a =
                item.separator ? menu->addSeparator() : menu->addAction(FromBytes(item.caption));
            a->setObjectName(QString::fromStdString(item.name));
            // Key 0 means no shortcut. The portable form is read the same way in every language of
            // the system.
            if (item.shortcut.key != 0)
                a->setShortcut(QKeySequence(QString::fromStdString(item.shortcut.text()),
                                            QKeySequence::PortableText));
            actions_.emplace_back(item.name, a);
        }
    }
}

void FormWidgets::apply(const forms::WindowLayout& layout) {
    applying_ = true;
    for (const forms::Control& c : layout.controls) applyControl(c, widget(c.name));
    for (const forms::MenuItem& m : layout.menus) applyMenu(m);
    applying_ = false;
}

void FormWidgets::applyMenu(const forms::MenuItem& item) {
    if (!item.separator) action(item.name)->setEnabled(item.enabled);
    for (const forms::MenuItem& inner : item.items) applyMenu(inner);
}

// Relies on w being the widget that Make() built for the same kind, as the casts are unchecked.
// Most values are compared before they are set, so that a refresh does not disturb a widget whose
// state is unchanged.
void FormWidgets::applyControl(const forms::Control& c, QWidget* w) {
    const QString text = FromBytes(c.text);
    switch (c.kind) {
        case forms::ControlKind::Label: {
            auto* l = static_cast<QLabel*>(w);
            if (l->text() != text) {
                l->setText(text);
                if (c.autoSize) l->resize(l->sizeHint());
            }
            break;
        }
        case forms::ControlKind::TextBox: {
            // A negative maxLength means no limit, while 0 lets no text in.
            auto* t = static_cast<QLineEdit*>(w);
            // The length first: a text longer than the old length would be cut.
            t->setMaxLength(c.maxLength >= 0 ? c.maxLength : INT_MAX);
            // setText() would move the cursor and drop the selection and the undo history, even
            // for equal text. It leaves the cursor at the end, so showStart moves it back to show
            // the beginning of a long text.
            if (t->text() != text) {
                t->setText(text);
                if (c.showStart) t->setCursorPosition(0);
            }
            break;
        }
        case forms::ControlKind::Button: {
            auto* b = static_cast<QPushButton*>(w);
            if (b->text() != text) b->setText(text);
            break;
        }
        case forms::ControlKind::ListBox: {
            auto* list = static_cast<QListWidget*>(w);
            const auto count = static_cast<int>(c.items.size());
            // A new generation or a shorter list starts afresh; otherwise rows are corrected in
            // place and new ones added at the end. With 3 rows shown and 5 items of the same
            // generation, three are compared and two added; with 2 items the list is cleared and
            // filled again. A property not yet set reads as 0.
            const QVariant generation = list->property("itemsGeneration");
            if (list->count() > count || generation.toInt() != c.itemsGeneration) {
                list->clear();
                list->setProperty("itemsGeneration", c.itemsGeneration);
            }
            for (int i = 0; i < count; ++i) {
                const QString item = FromBytes(c.items[static_cast<std::size_t>(i)]);
                if (i < list->count()) {
                    if (list->item(i)->text() != item) list->item(i)->setText(item);
                } else {
                    list->addItem(item);
                }
            }
            // Asks for the selection, not the current row: clearSelection() leaves the current row
            // where it was, so the two can differ.
            const QList<QListWidgetItem*> selected = list->selectedItems();
            const int row = selected.isEmpty() ? -1 : list->row(selected.front());
            if (row != c.selected) {
                if (c.selected < 0)
                    list->clearSelection();
                else
                    list->setCurrentRow(c.selected);
            }
            break;
        }
        case forms::ControlKind::DropDownList: {
            auto* box = static_cast<QComboBox*>(w);
            if (box->currentIndex() != c.selected) box->setCurrentIndex(c.selected);
            break;
        }
    }
    const QString accessible = FromBytes(c.accessibleName);
    if (w->accessibleName() != accessible) w->setAccessibleName(accessible);
    // The list a drop-down opens is read as a list of its own: it takes the
    // box's name, or a screen reader announces a list without one.
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->view()->accessibleName() != accessible)
        box->view()->setAccessibleName(accessible);
    // Decoded as UTF-8, unlike the captions and accessible names, which go through FromBytes().
    const QString tip = FromUtf8(c.toolTip);
    if (w->toolTip() != tip) w->setToolTip(tip);
    // Equal means out of step: hidden but wanted (true, true), or not hidden and not wanted
    // (false, false). isVisible() would not do, as it is also false while the window itself is not
    // shown.
    if (w->isHidden() == c.visible) w->setVisible(c.visible);
    w->setEnabled(c.enabled);
}

}  // namespace corvatel::ui
