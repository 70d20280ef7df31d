/*
 * Declares the language dialog. Its public FOldLanguageIndex and FArrayFormClassName hold the
 * value read before editing and the windows told of a change.
 */
#pragma once

#include <QDialog>
#include <QStringList>

class ClientDataSet;
class TdmData;
class DataSetProvider;
class QComboBox;
class QLabel;
class QPushButton;

// The language choice: stores it, re-reads the language and tells every open window.
class TfrmSysSetting : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSysSetting(TdmData& data, QWidget* parent = nullptr);

    // Stays the value read at construction; saving does not update it.
    int FOldLanguageIndex = 0;
    QStringList FArrayFormClassName;

    void applyLanguage();
    void btnYesClick();

protected:
    bool event(QEvent* e) override;

private:
    void showStoredValue();

    TdmData& m_data;

    QLabel* RzLblLanguage = nullptr;
    QComboBox* RzDBComboBox1 = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnClose = nullptr;
    ClientDataSet* cdsLanguage = nullptr;
    DataSetProvider* dspLanguage = nullptr;
};
