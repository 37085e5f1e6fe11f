#include "platform/DiskReservation.h"

#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>

namespace {

constexpr int64_t kStepBytes = 64 * 1024;

bool exceedsFileSizeLimit(int64_t bytes)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && static_cast<rlim_t>(bytes) > limit.rlim_cur;
}

} // namespace

DiskReservation::DiskReservation(const QString& path)
    : m_file(path)
{
    if (QFileInfo(path).isFile())
        m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

DiskReservation::~DiskReservation()
{
    if (m_file.isOpen())
        m_file.resize(m_file.size());
}

bool DiskReservation::reserve(int64_t bytes)
{
    if (!m_file.isOpen() || bytes <= m_reservedBytes)
        return true;

    const int64_t target = bytes + kStepBytes;
    if (exceedsFileSizeLimit(target))
        return false;
    if (fallocate(m_file.handle(), FALLOC_FL_KEEP_SIZE, m_reservedBytes, target - m_reservedBytes) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return false;

    m_reservedBytes = target;
    return true;
}
