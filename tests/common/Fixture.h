#pragma once
// Byte fixtures of file formats: tests/data/<format>/<case>.
//
// A fixture test reads a hand-checked file, loads it, saves it again and
// compares the bytes; a migration test loads an older record version and
// compares what it saves with the current version's fixture.
#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace fixture {

// The path of tests/data/<format>/<name>.
QString path(const QString& format, const QString& name);

// The bytes of a fixture; fails the current test (and returns an empty
// array) when it cannot be read.
QByteArray read(const QString& format, const QString& name);

// Writes bytes as a fixture when QEL_WRITE_FIXTURES is set in the
// environment (to make a new fixture from a checked writer); otherwise does
// nothing. Returns whether it wrote.
bool writeIfAsked(const QString& format, const QString& name, const QByteArray& bytes);

// Loads `bytes` with `loadSave` (which returns the bytes it saves, or an
// empty array on failure) and checks that they come back unchanged. The
// message names the first differing offset.
::testing::AssertionResult roundTrips(const QByteArray& bytes,
                                      const std::function<QByteArray(const QByteArray&)>& loadSave);

// Compares two byte arrays, naming the first differing offset and the bytes
// around it.
::testing::AssertionResult sameBytes(const QByteArray& expected, const QByteArray& actual);

} // namespace fixture
