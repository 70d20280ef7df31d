/*
 * Ties single Qt editing widgets to one named field of a ClientDataSet: the current record's value
 * is shown in the widget and the user's edits are written back. FieldBinding is a child QObject of
 * its widget, so it is deleted with it and fieldBinding() finds it; its constructor wires the
 * dataset's signals to refresh() and updateAvailability(). Each subclass supplies showValue and
 * clearValue, overrides the read-only hooks where its widget has that mode, and routes user-only
 * widget signals into write(). m_showing makes write() ignore signals emitted by the program's own
 * display changes, and m_writing keeps refresh() from redrawing during the user's edit.
 */
#include "bindings.h"

#include "clientdataset.h"
#include "datasetmodel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <exception>

// The binding is parented to the widget, so deleting the widget deletes the binding and every
// connection made here.
FieldBinding::FieldBinding(QWidget* widget, ClientDataSet* dataSet, const QString& fieldName)
    : QObject(widget), m_widget(widget), m_dataSet(dataSet), m_fieldName(fieldName)
{
    // A widget has one binding; binding it again replaces the old one.
    if (FieldBinding* old = fieldBinding(widget); old && old != this)
        delete old;
    // With no dataset nothing is wired; the refresh() that start() runs then finds no field and
    // leaves the widget cleared and unavailable.
    if (!dataSet)
        return;
    // A reopen or a cursor move changes which value belongs on screen, so both redraw it fully.
    connect(dataSet, &ClientDataSet::reset, this, &FieldBinding::refresh);
    connect(dataSet, &ClientDataSet::currentChanged, this, &FieldBinding::refresh);
    // The state changes before the dataset has settled its rows (a cancelled insert is gone
    // from the store but not yet from the visible list), so no value is read here: the
    // signals that follow carry the values.
    connect(dataSet, &ClientDataSet::stateChanged, this, &FieldBinding::updateAvailability);
    // An insert or removal can put another record under the same cursor position, so the shown
    // value is read again.
    connect(dataSet, &ClientDataSet::rowInserted, this, &FieldBinding::refresh);
    connect(dataSet, &ClientDataSet::rowRemoved, this, &FieldBinding::refresh);
    // rowChanged carries a visible row number; only a change to the cursor's row is shown, so
    // edits to other rows leave this widget as it is.
    connect(dataSet, &ClientDataSet::rowChanged, this, [this](int row) {
        if (m_dataSet && row == m_dataSet->recNo())
            refresh();
    });
    // Once the dataset is gone the pointer is cleared first, so currentField() returns null and
    // the refresh clears the widget and makes it unavailable.
    connect(dataSet, &QObject::destroyed, this, [this]() {
        m_dataSet = nullptr;
        refresh();
    });
}

FieldBinding::~FieldBinding() = default;

// Returns the field only when there is a record to show, or one that the first edit would create:
// an open, empty dataset that appendsOnFirstEdit() still yields the field, so the user can type
// into it and write() appends the row. A closed dataset, an empty one without that option, no
// cursor (recNo() below zero) or an unknown field name give null.
const FieldDef* FieldBinding::currentField() const
{
    if (!m_dataSet || !m_dataSet->isActive())
        return nullptr;
    const bool editsEmpty = m_dataSet->isEmpty() && m_dataSet->appendsOnFirstEdit();
    if (!editsEmpty && (m_dataSet->isEmpty() || m_dataSet->recNo() < 0))
        return nullptr;
    const int idx = m_dataSet->fieldIndex(m_fieldName);
    return idx < 0 ? nullptr : &m_dataSet->field(idx);
}

QVariant FieldBinding::currentValue() const
{
    // In the empty-but-appendable case there is no row, so an invalid QVariant is shown instead of
    // reading through the cursor.
    return currentField() && !m_dataSet->isEmpty() ? m_dataSet->value(m_fieldName) : QVariant();
}

// Redraws in a fixed order: availability from the field's flags, then the widget's limits through
// applyField, then the value. m_showing stays raised throughout, so the widget signals that
// setText, setValue and the like emit end in write() without touching the dataset.
void FieldBinding::refresh()
{
    // The user's own edit is already on screen; showing it again would move the caret.
    if (m_writing)
        return;
    // The rollback guard restores the flag on every return, including the early one below.
    QScopedValueRollback guard(m_showing, true);
    const FieldDef* f = currentField();
    if (!f) {
        setAvailable(false, false);
        clearValue();
        return;
    }
    // A lookup field is worked out from another dataset and cannot be set, so it is offered
    // read-only like a readOnly field.
    setAvailable(true, f->readOnly || f->isLookup);
    applyField(*f);
    showValue(*f, currentValue());
}

// Follows only the enabled and read-only state; the value is left to the refresh() that the row
// and cursor signals bring. The widget is cleared as soon as no field applies.
void FieldBinding::updateAvailability()
{
    if (m_writing)
        return;
    QScopedValueRollback guard(m_showing, true);
    const FieldDef* f = currentField();
    setAvailable(f != nullptr, f && (f->readOnly || f->isLookup));
    if (!f)
        clearValue();
}

// Read-only is tried first, since the value stays readable; a widget whose applyReadOnly() returns
// false is disabled instead. Example: a read-only field on a line edit sets setReadOnly(true) and
// m_readOnlyByUs, and a later call with readOnly false sets it back. m_disabledByUs likewise
// limits setEnabled(true) to a disable this binding made.
void FieldBinding::setAvailable(bool available, bool readOnly)
{
    bool disable = !available;
    if (available && readOnly) {
        // Only what the binding set is undone later, never the window's own choice.
        if (!m_readOnlyByUs && !isWidgetReadOnly()) {
            if (applyReadOnly(true))
                m_readOnlyByUs = true;
            else
                disable = true;
        }
    } else if (m_readOnlyByUs) {
        applyReadOnly(false);
        m_readOnlyByUs = false;
    }
    if (disable) {
        // Qt sets WA_ForceDisabled when the widget itself was given setEnabled(false), so a widget
        // the window disabled is neither touched now nor re-enabled later.
        if (!m_widget->testAttribute(Qt::WA_ForceDisabled)) {
            m_widget->setEnabled(false);
            m_disabledByUs = true;
        }
    } else if (m_disabledByUs) {
        m_widget->setEnabled(true);
        m_disabledByUs = false;
    }
}

// Runs a widget change with m_showing raised, so any signal it emits reaches write() and returns
// there; subclasses use it to correct the widget while the user types.
void FieldBinding::showQuietly(const std::function<void()>& change)
{
    QScopedValueRollback guard(m_showing, true);
    change();
}

// Path of every user edit: the input is converted to the field's representation, dropped if equal
// to the stored value, and then set after putting the dataset into a writable state. An empty
// dataset gets a row through append(), a browsing one enters Edit, and Edit or Insert is used as
// it is. m_writing is raised around these calls so the rowChanged that setValue emits does not
// redraw under the caret.
void FieldBinding::write(const QVariant& input)
{
    // Changes the program makes while showing a value end here.
    if (m_showing)
        return;
    const FieldDef* f = currentField();
    // Lookup and read-only fields take no input even when the widget lets a keystroke through.
    if (!f || f->readOnly || f->isLookup)
        return;
    bool ok = false;
    const QVariant value = fieldValueFromInput(*f, input, &ok);
    // Half-typed input (a lone "-" in a number) waits for the next keystroke.
    if (!ok)
        return;
    // A keystroke that yields the stored value, such as retyping the same text, does not put the
    // dataset into Edit.
    if (sameFieldValue(value, currentValue()))
        return;
    bool failed = false;
    {
        QScopedValueRollback guard(m_writing, true);
        try {
            if (m_dataSet->isEmpty())
                m_dataSet->append();
            else if (m_dataSet->state() == ClientDataSet::State::Browse)
                m_dataSet->edit();
            m_dataSet->setValue(m_fieldName, value);
        } catch (const std::exception& e) {
            // A rejected value (a conversion or length error from the dataset, or a failed post
            // inside append) is reported instead of propagating out of the widget's signal.
            reportDataError(e);
            failed = true;
        }
    }
    // refresh() runs after the guard has dropped m_writing; inside it, it would return at once and
    // leave the rejected text on screen.
    if (failed)
        refresh();
    else
        emit edited();
}

FieldBinding* fieldBinding(const QWidget* widget)
{
    // Only direct children are searched, so a binding on a child widget, such as a combo box's own
    // line edit, is not taken for its parent's.
    return widget ? widget->findChild<FieldBinding*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

namespace {

// Binds a QLineEdit as text; a string field's declared size becomes the edit's maximum length.
class LineEditBinding : public FieldBinding
{
public:
    LineEditBinding(QLineEdit* edit, ClientDataSet* ds, const QString& field)
        : FieldBinding(edit, ds, field), m_edit(edit)
    {
        // textEdited comes from typing only, never from setText, so showValue cannot feed back
        // into the dataset.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { write(text); });
    }

protected:
    void showValue(const FieldDef& field, const QVariant& value) override
    {
        const QString text = fieldDisplayText(field, value);
        // Setting only a differing text keeps the caret and selection when the same value is
        // redrawn.
        if (m_edit->text() != text)
            m_edit->setText(text);
    }
    void clearValue() override { m_edit->clear(); }
    bool isWidgetReadOnly() const override { return m_edit->isReadOnly(); }
    bool applyReadOnly(bool readOnly) override
    {
        m_edit->setReadOnly(readOnly);
        return true;
    }
    void applyField(const FieldDef& field) override
    {
        // Only a string field with a positive size sets a limit; otherwise the edit keeps whatever
        // maximum it had.
        if (field.type == FieldType::String && field.size > 0)
            m_edit->setMaxLength(field.size);
    }

private:
    QLineEdit* m_edit;
};

// Binds a QPlainTextEdit, which has no maximum length of its own, so the field's size is enforced
// in the textChanged handler.
class MemoBinding : public FieldBinding
{
public:
    MemoBinding(QPlainTextEdit* edit, ClientDataSet* ds, const QString& field)
        : FieldBinding(edit, ds, field), m_edit(edit)
    {
        // textChanged also fires for setPlainText; write() ignores it while a value is shown.
        connect(edit, &QPlainTextEdit::textChanged, this, [this]() {
            QString text = m_edit->toPlainText();
            // Like a line edit's maximum length: what does not fit is not taken.
            const FieldDef* f = currentField();
            // Example: a size of 10 and 12 characters pasted: the text is cut to 10, put back with
            // the caret at the end, and those 10 characters are written.
            if (f && f->type == FieldType::String && f->size > 0 && text.size() > f->size) {
                text.truncate(f->size);
                // setPlainText emits textChanged again and re-enters this handler; the inner
                // write() returns because m_showing is raised, and the outer one writes.
                showQuietly([this, &text] {
                    m_edit->setPlainText(text);
                    m_edit->moveCursor(QTextCursor::End);
                });
            }
            write(text);
        });
    }

protected:
    void showValue(const FieldDef&, const QVariant& value) override
    {
        // Text blobs arrive as UTF-8 bytes.
        const QString text = value.typeId() == QMetaType::QByteArray
                                 ? QString::fromUtf8(value.toByteArray())
                                 : value.toString();
        // A differing text only, so a redraw of the user's own value keeps the cursor.
        if (m_edit->toPlainText() != text)
            m_edit->setPlainText(text);
    }
    void clearValue() override
    {
        if (!m_edit->document()->isEmpty())
            m_edit->clear();
    }
    bool isWidgetReadOnly() const override { return m_edit->isReadOnly(); }
    bool applyReadOnly(bool readOnly) override
    {
        m_edit->setReadOnly(readOnly);
        return true;
    }

private:
    QPlainTextEdit* m_edit;
};

// Stores either the chosen item's index or its text, as ComboStores says; an editable combo in
// text mode also writes what is typed into its line edit.
class ComboBinding : public FieldBinding
{
public:
    ComboBinding(QComboBox* combo, ClientDataSet* ds, const QString& field, ComboStores stores)
        : FieldBinding(combo, ds, field), m_combo(combo), m_stores(stores)
    {
        // activated comes from the user only; currentIndexChanged also from the program.
        connect(combo, &QComboBox::activated, this, [this](int index) {
            // A negative index names no item and nothing is written.
            if (index < 0)
                return;
            write(m_stores == ComboStores::ItemIndex ? QVariant(index)
                                                     : QVariant(m_combo->itemText(index)));
        });
        if (stores == ComboStores::ItemText && combo->isEditable() && combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this](const QString& text) { write(text); });
    }

protected:
    // Finds the item for the stored value: in index mode a number that does not convert or lies
    // outside 0 to count-1 selects nothing, and in text mode findText picks the item. Example: a
    // stored 5 in a combo of four items shows no selection.
    void showValue(const FieldDef&, const QVariant& value) override
    {
        int index = -1;
        if (!value.isNull() && value.isValid()) {
            if (m_stores == ComboStores::ItemIndex) {
                bool ok = false;
                index = value.toInt(&ok);
                if (!ok || index < 0 || index >= m_combo->count())
                    index = -1;
            } else {
                index = m_combo->findText(value.toString());
            }
        }
        m_combo->setCurrentIndex(index);
        // An editable text combo shows a value not in its list as typed text, so free text entered
        // earlier still appears.
        if (index < 0 && m_combo->isEditable() && m_stores == ComboStores::ItemText)
            m_combo->setEditText(value.toString());
    }
    void clearValue() override { m_combo->setCurrentIndex(-1); }

private:
    QComboBox* m_combo;
    ComboStores m_stores;
};

// Offers the rows of a second dataset: each item shows the display field, while the parallel
// m_keys vector holds the key field, which is what goes into the bound field.
class LookupComboBinding : public FieldBinding
{
public:
    LookupComboBinding(QComboBox* combo, ClientDataSet* ds, const QString& field,
                       ClientDataSet* lookup, const QString& keyField, const QString& displayField)
        : FieldBinding(combo, ds, field), m_combo(combo), m_lookup(lookup), m_keyField(keyField),
          m_displayField(displayField)
    {
        connect(combo, &QComboBox::activated, this, [this](int index) {
            // Only an index with an entry in m_keys is written, and the key rather than the shown
            // text is stored.
            if (index >= 0 && index < m_keys.size())
                write(m_keys[index]);
        });
        // Any change in the lookup dataset rebuilds the list and reselects the current value; on
        // its destruction m_lookup, a QPointer, reads null, so reload() leaves the combo empty.
        if (lookup) {
            connect(lookup, &ClientDataSet::reset, this, &LookupComboBinding::reload);
            connect(lookup, &ClientDataSet::rowChanged, this, &LookupComboBinding::reload);
            connect(lookup, &ClientDataSet::rowInserted, this, &LookupComboBinding::reload);
            connect(lookup, &ClientDataSet::rowRemoved, this, &LookupComboBinding::reload);
            connect(lookup, &QObject::destroyed, this, &LookupComboBinding::reload);
        }
        // The items must exist before start() calls refresh(), which matches the value against
        // m_keys.
        fillItems();
    }

    void reload()
    {
        // The list is refilled before refresh() so the value is searched among the new keys.
        fillItems();
        refresh();
    }

protected:
    void showValue(const FieldDef&, const QVariant& value) override
    {
        int index = -1;
        // A null or invalid value skips the loop and selects nothing; keys are compared with
        // sameFieldValue, the same comparison write() uses against the stored value.
        for (int i = 0; i < m_keys.size() && !value.isNull() && value.isValid(); ++i) {
            if (sameFieldValue(m_keys[i], value)) {
                index = i;
                break;
            }
        }
        m_combo->setCurrentIndex(index);
    }
    void clearValue() override { m_combo->setCurrentIndex(-1); }

private:
    // Rebuilds from scratch on each call; a missing or closed lookup dataset, or a key or display
    // field it lacks, leaves the combo empty. Display text goes through fieldDisplayText with the
    // display field's definition, and each key is also kept as item data.
    void fillItems()
    {
        m_keys.clear();
        m_combo->clear();
        if (!m_lookup || !m_lookup->isActive())
            return;
        const int keyCol = m_lookup->fieldIndex(m_keyField);
        const int displayCol = m_lookup->fieldIndex(m_displayField);
        if (keyCol < 0 || displayCol < 0)
            return;
        const FieldDef& displayDef = m_lookup->field(displayCol);
        const int rows = m_lookup->recordCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant key = m_lookup->value(r, keyCol);
            m_keys.append(key);
            m_combo->addItem(fieldDisplayText(displayDef, m_lookup->value(r, displayCol)), key);
        }
    }

    QComboBox* m_combo;
    QPointer<ClientDataSet> m_lookup;
    QString m_keyField;
    QString m_displayField;
    QVector<QVariant> m_keys;
};

// Maps the check state onto two field values given by the caller; a stored value equal to neither,
// null included, shows unchecked.
class CheckBoxBinding : public FieldBinding
{
public:
    CheckBoxBinding(QCheckBox* box, ClientDataSet* ds, const QString& field,
                    const QVariant& checkedValue, const QVariant& uncheckedValue)
        : FieldBinding(box, ds, field), m_box(box), m_checked(checkedValue),
          m_unchecked(uncheckedValue)
    {
        // clicked comes from the user (mouse or space) and never from setChecked.
        connect(box, &QCheckBox::clicked, this,
                [this](bool checked) { write(checked ? m_checked : m_unchecked); });
    }

protected:
    void showValue(const FieldDef&, const QVariant& value) override
    {
        m_box->setChecked(sameFieldValue(value, m_checked));
    }
    void clearValue() override { m_box->setChecked(false); }

private:
    QCheckBox* m_box;
    QVariant m_checked;
    QVariant m_unchecked;
};

class SpinBoxBinding : public FieldBinding
{
public:
    SpinBoxBinding(QSpinBox* spin, ClientDataSet* ds, const QString& field)
        : FieldBinding(spin, ds, field), m_spin(spin)
    {
        // valueChanged also fires for setValue, but those calls come from showValue or clearValue
        // under m_showing, so only the user's changes are written.
        connect(spin, &QSpinBox::valueChanged, this, [this](int value) { write(value); });
    }

protected:
    void showValue(const FieldDef&, const QVariant& value) override
    {
        bool ok = false;
        const int n = value.toInt(&ok);
        // A null or non-numeric value shows the minimum, and QSpinBox clamps an out-of-range
        // value, so what is shown can differ from what is stored without being written back.
        m_spin->setValue(ok && !value.isNull() ? n : m_spin->minimum());
    }
    void clearValue() override { m_spin->setValue(m_spin->minimum()); }
    bool isWidgetReadOnly() const override { return m_spin->isReadOnly(); }
    bool applyReadOnly(bool readOnly) override
    {
        m_spin->setReadOnly(readOnly);
        return true;
    }

private:
    QSpinBox* m_spin;
};

// Uses the edit's minimum date as the empty value: showing null sets the minimum, and reaching the
// minimum writes null. Key presses and the calendar popup are filtered so that leaving the blank
// value starts from today.
class DateEditBinding : public FieldBinding
{
public:
    DateEditBinding(QDateEdit* edit, ClientDataSet* ds, const QString& field)
        : FieldBinding(edit, ds, field), m_edit(edit)
    {
        // The minimum date stands for "no date" and is drawn blank.
        if (edit->specialValueText().isEmpty())
            edit->setSpecialValueText(QStringLiteral(" "));
        // dateChanged also fires for the setDate calls in showValue and clearValue, where
        // m_showing makes write() drop them.
        connect(edit, &QDateEdit::dateChanged, this, &DateEditBinding::writeDate);
        // One filter serves both the edit and its calendar; eventFilter tells them apart by the
        // watched object.
        edit->installEventFilter(this);
        if (edit->calendarPopup())
            if (QCalendarWidget* calendar = edit->calendarWidget())
                calendar->installEventFilter(this);
    }

protected:
    void showValue(const FieldDef&, const QVariant& value) override
    {
        QDate date;
        // A timestamp shows its date part only; writeDate puts the time back when the day changes.
        if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else if (!value.isNull())
            date = value.toDate();
        // An invalid or null date shows as the minimum, which the special value text draws blank.
        m_edit->setDate(date.isValid() ? date : m_edit->minimumDate());
    }
    void clearValue() override { m_edit->setDate(m_edit->minimumDate()); }
    bool isWidgetReadOnly() const override { return m_edit->isReadOnly(); }
    bool applyReadOnly(bool readOnly) override
    {
        m_edit->setReadOnly(readOnly);
        return true;
    }

    // The blank "no date" takes no typing and steps from the minimum, so the first digit or
    // step starts from today instead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The calendar of a blank date opens at today's month rather than at the minimum's
        // (September 1752), without choosing a day.
        if (watched != m_edit && event->type() == QEvent::Show &&
            m_edit->date() == m_edit->minimumDate()) {
            if (auto* calendar = qobject_cast<QCalendarWidget*>(watched)) {
                const QDate today = QDate::currentDate();
                calendar->setCurrentPage(today.year(), today.month());
            }
            // The show event goes on unhandled; only the page shown was moved.
            return false;
        }
        // Typing is taken over only while the edit is writable, blank and bound to a field.
        if (watched != m_edit || event->type() != QEvent::KeyPress || m_edit->isReadOnly() ||
            m_edit->date() != m_edit->minimumDate() || !currentField())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a single digit character counts, so letters, Tab and the like keep their usual
        // meaning on a blank date.
        const bool digit = key->text().size() == 1 && key->text().at(0).isDigit();
        const bool step = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                          key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        if (!digit && !step)
            return false;
        const QDate today = QDate::currentDate();
        // Today is set quietly, so its dateChanged writes nothing yet, and the first section is
        // selected for the digit to replace.
        showQuietly([this, today] {
            m_edit->setDate(today);
            m_edit->setSelectedSection(m_edit->sectionAt(0));
        });
        if (digit)
            return false; // the digit goes on to overwrite the first section
        // A step key is consumed and today itself is written; passing it on would step the new
        // date once more.
        writeDate(today);
        return true;
    }

private:
    // Example: a timestamp at 10:30 moved to another day is written as that day at 10:30; a plain
    // date field, or a timestamp with no stored value, takes the date alone.
    void writeDate(QDate date)
    {
        if (date == m_edit->minimumDate()) {
            write(QVariant());
            return;
        }
        // Changing the day of a timestamp keeps its time.
        const FieldDef* f = currentField();
        const QVariant old = currentValue();
        if (f && f->type == FieldType::DateTime && old.typeId() == QMetaType::QDateTime)
            write(QDateTime(date, old.toDateTime().time()));
        else
            write(date);
    }

    QDateEdit* m_edit;
};

template <typename B, typename... Args> FieldBinding* start(Args&&... args)
{
    // refresh() cannot run in FieldBinding's constructor because the subclass's showValue override
    // is not yet in effect there, so the first value is shown once construction is complete.
    auto* binding = new B(std::forward<Args>(args)...);
    binding->refresh();
    return binding;
}

} // namespace

// Each bind function returns a binding owned by the widget; binding the same widget again deletes
// the earlier one.
FieldBinding* bindLineEdit(QLineEdit* edit, ClientDataSet* dataSet, const QString& fieldName)
{
    return start<LineEditBinding>(edit, dataSet, fieldName);
}

FieldBinding* bindMemo(QPlainTextEdit* edit, ClientDataSet* dataSet, const QString& fieldName)
{
    return start<MemoBinding>(edit, dataSet, fieldName);
}

FieldBinding* bindComboBox(QComboBox* combo, ClientDataSet* dataSet, const QString& fieldName,
                           ComboStores stores)
{
    return start<ComboBinding>(combo, dataSet, fieldName, stores);
}

FieldBinding* bindLookupComboBox(QComboBox* combo, ClientDataSet* dataSet, const QString& fieldName,
                                 ClientDataSet* lookup, const QString& keyField,
                                 const QString& displayField)
{
    // The lookup dataset is only read; the bound field receives its key values.
    return start<LookupComboBinding>(combo, dataSet, fieldName, lookup, keyField, displayField);
}

FieldBinding* bindCheckBox(QCheckBox* box, ClientDataSet* dataSet, const QString& fieldName,
                           const QVariant& checkedValue, const QVariant& uncheckedValue)
{
    return start<CheckBoxBinding>(box, dataSet, fieldName, checkedValue, uncheckedValue);
}

FieldBinding* bindSpinBox(QSpinBox* spin, ClientDataSet* dataSet, const QString& fieldName)
{
    return start<SpinBoxBinding>(spin, dataSet, fieldName);
}

FieldBinding* bindDateEdit(QDateEdit* edit, ClientDataSet* dataSet, const QString& fieldName)
{
    return start<DateEditBinding>(edit, dataSet, fieldName);
}
