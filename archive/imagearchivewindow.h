#pragma once

#include <QString>

// What the main window needs of the image archive window.
class ImageArchiveWindow
{
public:
    virtual ~ImageArchiveWindow() = default;
    virtual void ShowThisPatientImages(int patientId, int positionIndex) = 0;
    // Fills the mode flag (true in observation-room mode) and the comma list of marked keys.
    virtual void GetSelectedImages_ObservationRoom(bool& isObservationRoomMode,
                                                   QString& selectedImages) = 0;
};
