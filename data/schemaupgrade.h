#pragma once

class TdmData;

// Columns that later versions of the program added to the creation script: a database made
// before them gets them when it is opened, with the script's definition and default. Safe to
// run on every connection; a database that has them is left alone. False (logged) when a
// column could not be added; the windows then do without it.
bool ensureColumns(TdmData& data);
