#include "audio/devices/wave/DeviceDump.h"

#include "audio/devices/wave/WaveApi.h"

namespace {

constexpr DWORD kMaxDumpedItems = 20;
constexpr const char* kRule = "===============================================================";

const char* componentName(DWORD type)
{
    static constexpr std::array kDestinations{"DST_UNDEFINED", "DST_DIGITAL",  "DST_LINE",
                                              "DST_MONITOR",   "DST_SPEAKERS", "DST_HEADPHONES",
                                              "DST_TELEPHONE", "DST_WAVEIN",   "DST_VOICEIN"};
    static constexpr std::array kSources{"SRC_UNDEFINED",  "SRC_DIGITAL",     "SRC_LINE",
                                         "SRC_MICROPHONE", "SRC_SYNTHESIZER", "SRC_COMPACTDISC",
                                         "SRC_TELEPHONE",  "SRC_PCSPEAKER",   "SRC_WAVEOUT",
                                         "SRC_AUXILIARY",  "SRC_ANALOG"};
    if (type < kDestinations.size())
        return kDestinations[type];
    const DWORD source = type - MIXERLINE_COMPONENTTYPE_SRC_FIRST;
    return source < kSources.size() ? kSources[source] : "INVALID";
}

/// The fields with which the capabilities of every kind of device begin.
template <typename Caps>
void dumpProduct(const Caps& caps)
{
    qInfo("manufacturer ID      : %u", caps.wMid);
    qInfo("product ID           : %u", caps.wPid);
    qInfo("version of driver    : %u.%u", (caps.vDriverVersion >> 8) & 0xff, caps.vDriverVersion & 0xff);
    qInfo("product name         : %s", qUtf8Printable(wave::text(caps.szPname)));
}

void dumpLineFields(const MIXERLINEW& line)
{
    qInfo("line ID                : %u", line.dwLineID);
    qInfo("name                   : %s", qUtf8Printable(wave::text(line.szName)));
    qInfo("status flags           : 0x%x", line.fdwLine);
    dumpComponentType(line.dwComponentType);
    qInfo("channels               : %u", line.cChannels);
    qInfo("connections            : %u", line.cConnections);
    qInfo("controls               : %u", line.cControls);
}

void dumpValues(const MixerDevice& mixer, const MIXERCONTROLW& control)
{
    auto values = mixer.queryControlDetails(control.dwControlID, control.cMultipleItems);
    if (!values)
        return;
    if (values->size() > kMaxDumpedItems) {
        qInfo("cMultipleItems > %d", kMaxDumpedItems);
        values->resize(kMaxDumpedItems);
    }

    const DWORD units = control.dwControlType & MIXERCONTROL_CT_UNITS_MASK;
    for (const DWORD value : *values) {
        if (units == MIXERCONTROL_CT_UNITS_BOOLEAN)
            qInfo("boolean value          : %d", value != 0);
        else if (units == MIXERCONTROL_CT_UNITS_SIGNED || units == MIXERCONTROL_CT_UNITS_DECIBELS)
            qInfo("signed value           : %d", static_cast<LONG>(value));
        else
            qInfo("unsigned value         : %u", value);
    }
}

void dumpControls(const MixerDevice& mixer, const MIXERLINEW& line)
{
    for (const MIXERCONTROLW& control : mixer.queryLineControls(line)) {
        qInfo(" >> Control ID %u:", control.dwControlID);
        qInfo("name                   : %s", qUtf8Printable(wave::text(control.szName)));
        qInfo("control type           : 0x%x", control.dwControlType);
        qInfo("bounds                 : [%u,%u]", control.Bounds.dwMinimum, control.Bounds.dwMaximum);
        qInfo("steps                  : %u", control.Metrics.cSteps);
        dumpValues(mixer, control);
    }
}

void dumpSources(const MixerDevice& mixer, const MIXERLINEW& destination)
{
    for (DWORD index = 0; index < destination.cConnections; ++index) {
        if (const auto source = mixer.querySourceLine(destination.dwDestination, index)) {
            qInfo(" >> Source Line ID %u:", index);
            dumpLineFields(*source);
            dumpControls(mixer, *source);
        }
    }
}

void dumpPlayoutCaps(const WAVEOUTCAPSW& caps)
{
    dumpProduct(caps);
    qInfo("dwFormats            : 0x%x", caps.dwFormats);
    qInfo(caps.dwFormats & WAVE_FORMAT_48S16 ? "  48kHz,stereo,16bit : SUPPORTED"
                                             : " 48kHz,stereo,16bit  : *NOT* SUPPORTED");
    qInfo(caps.dwFormats & WAVE_FORMAT_48M16 ? "  48kHz,mono,16bit   : SUPPORTED"
                                             : " 48kHz,mono,16bit    : *NOT* SUPPORTED");
    qInfo("wChannels            : %u", caps.wChannels);

    static constexpr std::array kSupportBits{"(PITCH)",    "(PLAYBACKRATE)", "(VOLUME)",
                                             "(LRVOLUME)", "(SYNC)",         "(SAMPLEACCURATE)"};
    QByteArray names;
    for (size_t bit = 0; bit < kSupportBits.size(); ++bit) {
        if (caps.dwSupport & (1U << bit))
            names += kSupportBits[bit];
    }
    qInfo("support flags        : 0x%x %s", caps.dwSupport, names.constData());
}

} // namespace

void dumpMixer(const MixerDevice& mixer)
{
    const auto caps = mixer.queryMixerCaps();
    if (!caps)
        return;
    dumpMixerCaps(mixer.number(), *caps);
    for (DWORD index = 0; index < caps->cDestinations; ++index) {
        if (const auto destination = mixer.queryDestinationLine(index)) {
            dumpDestinationLine(*destination);
            dumpControls(mixer, *destination);
            dumpSources(mixer, *destination);
        }
    }
}

void dumpMixerCaps(UINT number, const MIXERCAPSW& caps)
{
    qInfo("%s", kRule);
    qInfo("Mixer ID %u:", number);
    dumpProduct(caps);
    qInfo("destinations         : %u", caps.cDestinations);
}

void dumpDestinationLine(const MIXERLINEW& line)
{
    qInfo("> Destination Line ID %u:", line.dwDestination);
    dumpLineFields(line);
}

void dumpComponentType(DWORD type)
{
    qInfo("component type         : 0x%x (%s)", type, componentName(type));
}

void dumpPlayoutDevices()
{
    const UINT count = waveOutGetNumDevs();
    qInfo("%s", kRule);
    qInfo("#output devices: %u", count);
    for (UINT number = 0; number < count; ++number) {
        WAVEOUTCAPSW caps = {};
        if (const MMRESULT error = waveOutGetDevCapsW(number, &caps, sizeof caps)) {
            qInfo("waveOutGetDevCaps() failed (err=%d)", error);
            continue;
        }
        qInfo("%s", kRule);
        qInfo("Device ID %u:", number);
        dumpPlayoutCaps(caps);
    }
    qInfo("%s", kRule);
}
