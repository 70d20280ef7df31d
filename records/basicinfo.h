#pragma once

#include "listwindow.h"

#include <QString>

class CaptionPanel;
class ClientDataSet;
class DataGrid;
class DataSetProvider;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

// Maintains the dosage units (type 4) and medicines (type 5) of t_subMessage: browse, insert,
// edit, undo, save and delete an item that no prescription line uses.
class TfmBasicInfo : public ListWindow
{
    Q_OBJECT
public:
    explicit TfmBasicInfo(TdmData& data, QWidget* parent = nullptr);

    // Shows the window modally.
    static void run(TdmData& data, QWidget* parent = nullptr);

    // The caption routine: tables rows, then the tab captions.
    void applyLanguage() override;

    int FInfoType = 4;                    // 4 units tab, 5 medicines tab
    ClientDataSet* FCurrentCDS = nullptr; // the list of the active tab

    ClientDataSet* cdsUnit = nullptr;
    ClientDataSet* cdsMedicineList = nullptr;
    ClientDataSet* cdsCheckDelete = nullptr;

protected:
    ClientDataSet* currentList() const override { return FCurrentCDS; }
    QList<QWidget*> inputs() const override;
    QList<QWidget*> views() const override;
    void showCurrent() override;
    void clearInputs() override;
    void fillRow(ClientDataSet& list, bool inserting) override;
    void deleteCurrent() override;
    void browsing() override;

private:
    // Both lists anew, each keeping its current entry where it still exists.
    void reloadLists();
    // Another workstation (or this one) changed the dictionaries: reloaded now while browsing,
    // once the typed row is saved or withdrawn otherwise.
    void dictionariesChanged();
    bool m_listsChanged = false;

    void buildWindow();
    void pageChange();
    void setItemLabel();

    DataSetProvider* dspUnit = nullptr;
    DataSetProvider* dspMedicineList = nullptr;
    DataSetProvider* dspCheckDelete = nullptr;

    QWidget* RzPanel2 = nullptr; // the strip on top
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* tsUnit = nullptr;
    QWidget* tsMedicine = nullptr;
    DataGrid* GridUnit = nullptr;
    DataGrid* GridMedicine = nullptr;
    CaptionPanel* RzPanel1 = nullptr;
    QLabel* lblItem = nullptr;
    QLineEdit* edtName = nullptr;
};
