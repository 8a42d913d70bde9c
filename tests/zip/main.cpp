/*
 * Runs the zip tests without a GUI, each row in its own fresh temporary folder.
 */
#include "ziptest.h"

#include <QtTest>

void ZipTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

QString ZipTest::path(const QString& relative) const
{
    return m_folder->filePath(relative);
}

QTEST_GUILESS_MAIN(ZipTest)
