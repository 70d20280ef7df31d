/*
 * Watches the Linux input event nodes that report a camera key and turns a key press into a
 * one-shot reading for polling. InitEquipment scans sysRoot/class/input for event nodes whose key
 * capability bitmap holds KEY_CAMERA, then opens their device nodes under devRoot without blocking
 * and remembers the nodes refused for permission. Each ReadFromEquipment drains every open node
 * and drops the ones that report an error. It latches a press only once the video has run
 * StartUpQuietMs. The latch is cleared when it is read, on close and on each videoStarted. Options
 * can supply the opener and the clock in place of the real ones.
 */
#include "camerabutton.h"

#include "texts.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

int openNode(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A failure comes back as a negative errno, so the caller can tell EACCES and EPERM from other
    // failures while fd >= 0 still means success.
    return fd >= 0 ? fd : -errno;
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 4096 bytes are read. A missing or unreadable file gives an empty array, which hasKey
    // reads as no key.
    return file.read(4096);
}

int eventNumber(const QString& name)
{
    // For example "event12" gives 12. A name with no number after the prefix gives 0.
    return name.mid(int(qstrlen("event"))).toInt();
}

} // namespace

CameraButton::CameraButton() : CameraButton(Options{}) {}

CameraButton::CameraButton(Options options) : m_options(std::move(options))
{
    // Without a supplied opener, the real non-blocking open is used.
    if (!m_options.open)
        m_options.open = openNode;
    // now() counts from construction unless Options supplies a clock.
    m_elapsed.start();
}

CameraButton::~CameraButton()
{
    CloseEquipment();
}

// With 64-bit longs, the text "4 0 0" has 3 words. For code 130 the index is 3-1-130/64 = 0, so
// word 0x4 is read at bit 130%64 = 2, which is set.
bool CameraButton::hasKey(const QByteArray& bitmap, int code)
{
    // The kernel prints the bitmap in words of its own long, leading zero words left out.
    constexpr int wordBits = int(sizeof(unsigned long) * CHAR_BIT);
    const QList<QByteArray> words = bitmap.simplified().split(' ');
    const qsizetype index = words.size() - 1 - code / wordBits;
    // An empty bitmap splits into one empty word. A code beyond the printed words falls in an
    // omitted zero word, so it reads false.
    if (code < 0 || words.first().isEmpty() || index < 0)
        return false;
    bool ok = false;
    const qulonglong word = words.at(index).toULongLong(&ok, 16);
    // A word that is not hexadecimal reads as not ok, and so as no key.
    return ok && (word >> (code % wordBits)) & 1;
}

QStringList CameraButton::findButtonNodes() const
{
    const QDir input(m_options.sysRoot + QStringLiteral("/class/input"));
    QStringList names =
        input.entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted by number, so event10 comes after event9 and not after event1.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return eventNumber(a) < eventNumber(b); });
    QStringList nodes;
    for (const QString& name : names) {
        const QString dir = input.filePath(name);
        if (!hasKey(readSmallFile(dir + QStringLiteral("/device/capabilities/key")), KEY_CAMERA))
            continue;
        // This path is kept when uevent gives no DEVNAME line. Otherwise the last DEVNAME line
        // wins.
        QString devName = QStringLiteral("input/") + name;
        const QList<QByteArray> uevent = readSmallFile(dir + QStringLiteral("/uevent")).split('\n');
        for (const QByteArray& line : uevent) {
            if (line.startsWith("DEVNAME="))
                devName = QFile::decodeName(line.mid(int(qstrlen("DEVNAME="))));
        }
        nodes << m_options.devRoot + QLatin1Char('/') + devName;
    }
    return nodes;
}

int CameraButton::InitEquipment()
{
    // Nodes already open are closed first, so calling this again never duplicates or leaks
    // descriptors.
    CloseEquipment();
    m_deniedNodes.clear();
    for (const QString& node : findButtonNodes()) {
        const int fd = m_options.open(node);
        // Other open failures are dropped silently. Only permission refusals are kept, for
        // failureReason.
        if (fd >= 0)
            m_devices.push_back({node, fd, {}});
        else if (fd == -EACCES || fd == -EPERM)
            m_deniedNodes << node;
    }
    // 1 when at least one node is open, 0 when none is.
    return m_devices.empty() ? 0 : 1;
}

int CameraButton::ReadFromEquipment(int address)
{
    // Any other address always reads as released.
    if (address != ButtonAddress)
        return Released;
    readPending();
    if (!m_pressPending)
        return Released;
    // The press is consumed, so any number of press events between two polls yields one Pressed.
    m_pressPending = false;
    return Pressed;
}

int CameraButton::CloseEquipment()
{
    for (const Device& device : m_devices)
        ::close(device.fd);
    m_devices.clear();
    m_pressPending = false;
    // Always reports success.
    return 1;
}

void CameraButton::videoStarted()
{
    // The quiet period in readDevice counts from this moment.
    m_videoStartedAt = now();
    // Whatever came before the new stream is stale.
    readPending();
    m_pressPending = false;
}

QString CameraButton::failureReason(int languageIndex) const
{
    // A reason is given only when nothing opened and some node was refused. A refused node next to
    // an opened one is not reported.
    if (!m_devices.empty() || m_deniedNodes.isEmpty())
        return {};
    const QString reason = text("capture.camerabutton.notReadable", languageIndex);
    // An empty translation returns empty, which leaves the caller to pick its own text.
    return reason.isEmpty() ? reason : reason.arg(m_deniedNodes.join(QStringLiteral(", ")));
}

std::vector<int> CameraButton::openDescriptors() const
{
    std::vector<int> fds;
    for (const Device& device : m_devices)
        fds.push_back(device.fd);
    return fds;
}

void CameraButton::readPending()
{
    // Each device is read in turn. The ones whose read fails are closed and then erased after the
    // loop.
    const auto gone = std::remove_if(m_devices.begin(), m_devices.end(), [this](Device& device) {
        if (readDevice(device))
            return false;
        // Unplugged: the node reports ENODEV from now on.
        ::close(device.fd);
        return true;
    });
    m_devices.erase(gone, m_devices.end());
}

bool CameraButton::readDevice(Device& device)
{
    // Presses count only after a video start and StartUpQuietMs more. Before that, events are
    // still read and thrown away. m_videoStartedAt is negative until the first start.
    const bool taking = m_videoStartedAt >= 0 && now() - m_videoStartedAt >= StartUpQuietMs;
    bool alive = true;
    char buffer[64 * sizeof(input_event)];
    // Bounded, so that a device that never falls silent cannot hold up the poll.
    for (int round = 0; round < 16; ++round) {
        // The node is non-blocking, so EAGAIN means it has been drained for now.
        const ssize_t n = ::read(device.fd, buffer, sizeof buffer);
        if (n > 0) {
            device.partial.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a drained node counts as alive. Any other error, such as ENODEV, marks
        // the node gone. If all 16 rounds returned data, the node stays alive.
        alive = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
        break;
    }
    // Only whole events are decoded. With 24-byte events, 100 bytes give 4 events, and the last 4
    // bytes wait in partial for the next read.
    const qsizetype whole = device.partial.size() / qsizetype(sizeof(input_event));
    for (qsizetype i = 0; i < whole; ++i) {
        input_event event;
        std::memcpy(&event, device.partial.constData() + i * sizeof(input_event), sizeof event);
        // Value 1 is key down. Releases (0) and auto-repeats (2) do not count.
        if (taking && event.type == EV_KEY && event.code == KEY_CAMERA && event.value == 1)
            m_pressPending = true;
    }
    device.partial.remove(0, whole * qsizetype(sizeof(input_event)));
    return alive;
}

qint64 CameraButton::now() const
{
    // A supplied clock replaces the elapsed timer.
    return m_options.clock ? m_options.clock() : m_elapsed.elapsed();
}
