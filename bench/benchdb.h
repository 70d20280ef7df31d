#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <vector>

// Shared by the benchmarks: a fresh database made by the creation script, picture rows in bulk,
// and the process's peak memory.
QString createBenchDatabase(const QTemporaryDir& dir);
// rows pictures of a patient, each with the same big picture and thumbnail, committed in batches.
void storeBenchPictures(int patientId, int rows, const QByteArray& bigImage, const QString& fileExt,
                        const QByteArray& smallImage);
int envInt(const char* name, int fallback);
// Peak resident memory since the last reset, in MB.
double peakMb();
void resetPeak();
// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);
// One figure, "name: value unit", flushed at once.
void report(const char* name, double value, const char* unit, int decimals = 3);
