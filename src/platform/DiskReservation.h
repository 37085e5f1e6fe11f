#pragma once

#include <QFile>

#include <cstdint>

/// Sets disk space aside for a file that somebody else writes, without changing its size or its contents.
/// What was not used is given back when this object goes, which must be after the last write.
class DiskReservation {
public:
    explicit DiskReservation(const QString& path);
    ~DiskReservation();
    Q_DISABLE_COPY_MOVE(DiskReservation)

    /// False when the file will not be able to grow to `bytes`. True as well where nobody can tell.
    bool reserve(int64_t bytes);

private:
    QFile m_file;
    int64_t m_reservedBytes = 0;
};
