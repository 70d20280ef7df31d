#pragma once

#include "listwindow.h"

#include <QString>

class CaptionPanel;
class ClientDataSet;
class DataGrid;
class DataSetProvider;
class QLabel;
class QLineEdit;

// Lists the accounts of t_user and lets the user add ordinary accounts and change their name,
// password and in-use flag. The administrator's row cannot be changed here.
class TfrmUser : public ListWindow
{
    Q_OBJECT
public:
    explicit TfrmUser(TdmData& data, QWidget* parent = nullptr);

    // Shows the window modally.
    static void run(TdmData& data, QWidget* parent = nullptr);

    // The caption routine.
    void applyLanguage() override;

    ClientDataSet* cdsUser = nullptr;

protected:
    ClientDataSet* currentList() const override { return cdsUser; }
    QList<QWidget*> inputs() const override;
    QList<QWidget*> views() const override;
    void showCurrent() override;
    void clearInputs() override;
    bool canEdit() const override { return !currentIsAdmin(); }
    bool acceptInput(bool inserting) override;
    void fillRow(ClientDataSet& list, bool inserting) override;
    void browsing() override;

private:
    void buildWindow();
    bool currentIsAdmin() const;

    DataSetProvider* dspUser = nullptr;
    CaptionPanel* PanelInput = nullptr;
    QLabel* lblUser = nullptr;
    QLineEdit* edtUser = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
};
