#pragma once

#include "picturerecords.h"

// Picture dialogs nobody answers: for probes, benchmarks and tests that give files directly.
class NoDialogs : public PictureDialogs
{
public:
    QString openPictureFile(const QString&) override { return {}; }
    QString savePictureFile(const QString&) override { return {}; }
    bool editMemo(ClientDataSet&, QString&) override { return false; }
};
