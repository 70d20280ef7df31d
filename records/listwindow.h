#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class ClientDataSet;
class DataGrid;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TdmData;

// Columns that stay where they are and do not sort.
void holdColumns(DataGrid* grid);

// The skeleton of a window that keeps the rows of a list: move with Prior and Next, Insert or
// Edit opens the inputs, Save stores the typed row (or keeps it open for another try after a
// failure), Cancel withdraws it, Close leaves. A window fills in its list, inputs and row.
class ListWindow : public QDialog
{
    Q_OBJECT
public:
    // The caption routine.
    virtual void applyLanguage() = 0;

    QString FAction; // "insert", "edit" or empty: what Save does

protected:
    // newKeySql reads the key a new row takes.
    ListWindow(TdmData& data, const QString& newKeySql, QWidget* parent, Qt::WindowFlags flags);

    // The eight buttons, children of parent (whose captions they share), and the in-use box.
    void makeButtons(QWidget* parent);
    void makeUseBox(QWidget* parent);
    // An input of the panel with its label, which the label's shortcut reaches.
    static QLineEdit* makeInput(QWidget* panel, QLabel*& label, const char* labelName,
                                const QString& caption, const char* editName);
    // Insert, Delete, Edit, Cancel, Save and Close at the right of one row.
    QHBoxLayout* actionRow() const;
    // The name column's length, so that a longer name is refused while typing.
    static int nameLength(const ClientDataSet& list);
    // The inputs follow list's cursor while browsing.
    void followList(ClientDataSet* list);

    // The list the buttons work on.
    virtual ClientDataSet* currentList() const = 0;
    // Open while a row is typed, the first takes the focus.
    virtual QList<QWidget*> inputs() const = 0;
    // Held still while a row is typed: a move would silently drop the input.
    virtual QList<QWidget*> views() const = 0;
    virtual void showCurrent() = 0;
    virtual void clearInputs() = 0;
    virtual bool canEdit() const { return true; }
    // Refuses input (saying why) before anything reaches the list; the inputs stay open.
    virtual bool acceptInput(bool /*inserting*/) { return true; }
    // Sets the row's values from the inputs; the row is appended with its key or in edit.
    virtual void fillRow(ClientDataSet& list, bool inserting) = 0;
    virtual void deleteCurrent() {}
    // Back to browsing, or the cursor moved while browsing.
    virtual void browsing() { showCurrent(); }

    void setInputState(bool input);
    // Withdraws what was typed and goes back to browsing.
    void btnCancelClick();
    // Ticks the in-use box for 1, clears it for 0 and leaves it for anything else.
    void showUse(const ClientDataSet& list);

    bool event(QEvent* e) override;

    TdmData& m_data;
    bool m_input = false; // the inputs are open for typing
    QCheckBox* chkUse = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void step(bool forward);
    void btnInsertClick();
    void btnEditClick();
    void btnSaveClick();

    QString m_newKeySql;
};
