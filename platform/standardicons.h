#pragma once

#include <QIcon>
#include <QStyle>

// The style's standard icon, made once per style: the style reads and decodes every size of
// it from its resources on each request, which a window built many times a day pays again.
QIcon standardIcon(QStyle::StandardPixmap which);
