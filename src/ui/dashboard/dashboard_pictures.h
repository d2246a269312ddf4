#pragma once

#include <QImage>
#include <QPixmap>

// The built-in pictures of the dashboard forms, drawn on first use: the skies
// from picture files, the switch panel and face painted here.

// Pale blue sky with white clouds in the upper left, fading into light grey
// towards the right and the bottom (home page: 1777 x 974 pixels).
QPixmap homeBackgroundPicture();
// The same sky, mirrored about its middle and fading over its right third
// (dashboard strip: 1777 x 175 pixels).
QPixmap stripBackgroundPicture();
// Light blue-grey texture (switch panel background, 300 x 150 pixels).
QImage switchPanelTexture();
// The car's changeover switch: dark face, fuel pump and CHECK symbols, a
// push button, R and four level bars (77 x 73 pixels).
QImage switchFacePicture();
