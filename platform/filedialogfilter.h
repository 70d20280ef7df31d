#pragma once

#include <QString>

// "jpg 图片文件(*.jpg)|*.jpg|全部文件|*.*" as a QFileDialog filter, each extension matched in
// either case ("*.jpg *.JPG *.jpeg *.JPEG").
QString fileDialogFilter(const QString& pairs);
