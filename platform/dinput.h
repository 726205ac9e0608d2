// DirectInput 5: the interfaces, data formats, properties and result codes
// the input library uses, over the scripted input backend
// (platform/inputscript.h). Values are the documented ones.
#pragma once

#include "platform/com.h"
#include "platform/wintypes.h"

// ---- versions, identifiers --------------------------------------------------------

#define DIRECTINPUT_VERSION 0x0500

extern const GUID IID_IDirectInputA;
extern const GUID IID_IDirectInputDeviceA;
extern const GUID IID_IDirectInputDevice2A;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_Joystick;

// ---- result codes --------------------------------------------------------------

#define DI_OK S_OK
// These four names share S_FALSE, so the meaning depends on which method returned it. S_FALSE is
// not negative and passes SUCCEEDED; only a comparison with DI_OK tells it from plain success.
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_NOEFFECT S_FALSE
#define DI_POLLEDDEVICE static_cast<HRESULT>(2)

// The failure codes have the top bit set, so the cast to the signed HRESULT makes them negative
// and FAILED holds. Those starting 0x8007 carry a Win32 error number in the low 16 bits:
// DIERR_NOTACQUIRED ends in 0x000C, error 12.
#define DIERR_GENERIC static_cast<HRESULT>(0x80004005u)
#define DIERR_UNSUPPORTED static_cast<HRESULT>(0x80004001u)
#define DIERR_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define DIERR_OTHERAPPHASPRIO static_cast<HRESULT>(0x80070005u)
#define DIERR_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define DIERR_INVALIDPARAM static_cast<HRESULT>(0x80070057u)
#define DIERR_DEVICENOTREG static_cast<HRESULT>(0x80040154u)
#define DIERR_OBJECTNOTFOUND static_cast<HRESULT>(0x80070002u)
#define DIERR_NOTACQUIRED static_cast<HRESULT>(0x8007000Cu)
#define DIERR_NOTINITIALIZED static_cast<HRESULT>(0x80070015u)
#define DIERR_INPUTLOST static_cast<HRESULT>(0x8007001Eu)
#define DIERR_ACQUIRED static_cast<HRESULT>(0x800700AAu)
#define DIERR_OLDDIRECTINPUTVERSION static_cast<HRESULT>(0x8007047Eu)
#define DIERR_BETADIRECTINPUTVERSION static_cast<HRESULT>(0x80070481u)
#define DIERR_NOTBUFFERED static_cast<HRESULT>(0x80040207u)

// ---- device kinds, enumeration, cooperation -----------------------------------------

#define DIDEVTYPE_DEVICE 1
#define DIDEVTYPE_MOUSE 2
#define DIDEVTYPE_KEYBOARD 3
#define DIDEVTYPE_JOYSTICK 4
#define DIDEVTYPEJOYSTICK_TRADITIONAL 2
// The kind sits in the low byte and the subtype in the byte above it. A traditional joystick,
// 0x0204, gives 4, DIDEVTYPE_JOYSTICK; comparing the whole dwDevType with a kind would miss it.
#define GET_DIDEVICE_TYPE(dwDevType) LOBYTE(dwDevType)

#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001

#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// SetCooperativeLevel takes one flag from the exclusive pair joined with one from the foreground
// pair, for example DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, which is 6.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

#define DIDC_ATTACHED 0x00000001
#define DIDC_POLLEDDEVICE 0x00000002

// With this flag GetDeviceData copies events but leaves them in the buffer, so the next read
// returns them again.
#define DIGDD_PEEK 0x00000001

struct DIDEVCAPS {
    // By DirectInput convention the caller stores sizeof(DIDEVCAPS) here before GetCapabilities,
    // which lets the callee tell which layout it was given.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
using LPDIDEVCAPS = DIDEVCAPS*;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, LPVOID ref);

// ---- data formats ------------------------------------------------------------------

struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};

// The device layer knows the three predefined formats by address; their
// sizes say what GetDeviceState fills.
struct DIDATAFORMAT {
    DWORD dwSize;
    // Size of one DIOBJECTDATAFORMAT entry, the stride through rgodf; dwDataSize is instead the
    // size of the state block those entries describe.
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
using LPCDIDATAFORMAT = const DIDATAFORMAT*;

extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 key bytes
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE

struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
// Three 4-byte axes and four button bytes make 16. The check fails the build if LONG is wider than
// 32 bits, which would move the fields away from the DIMOFS_ offsets.
static_assert(sizeof(DIMOUSESTATE) == 16);

struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
// Six axes take 24 bytes, two sliders end at 32, four POVs at 48 and 32 buttons at 80. The DIJOFS_
// offsets rely on this layout.
static_assert(sizeof(DIJOYSTATE) == 80);

#define DIMOFS_X 0
#define DIMOFS_Y 4
#define DIMOFS_Z 8
#define DIMOFS_BUTTON0 12
#define DIMOFS_BUTTON1 13
#define DIMOFS_BUTTON2 14
#define DIMOFS_BUTTON3 15

#define DIJOFS_X 0
#define DIJOFS_Y 4
#define DIJOFS_Z 8
#define DIJOFS_RX 12
#define DIJOFS_RY 16
#define DIJOFS_RZ 20
// The index is not checked in these three macros. DIJOFS_SLIDER(1) is 28, but DIJOFS_SLIDER(2)
// would be 32, which is DIJOFS_POV(0). The last button, DIJOFS_BUTTON(31), is 79, the final byte
// of DIJOYSTATE.
#define DIJOFS_SLIDER(n) (24 + (n)*4)
#define DIJOFS_POV(n) (32 + (n)*4)
#define DIJOFS_BUTTON(n) (48 + (n))

// Key codes of the keyboard format (the scan codes of the keys).
#define DIK_ESCAPE 0x01
#define DIK_LCONTROL 0x1D
#define DIK_LSHIFT 0x2A
#define DIK_RSHIFT 0x36
#define DIK_LMENU 0x38
// The right-hand control and menu keys are the left-hand codes with bit 7 set: 0x1D becomes 0x9D
// and 0x38 becomes 0xB8. They still fit as indexes into the 256 key bytes.
#define DIK_RCONTROL 0x9D
#define DIK_RMENU 0xB8

// ---- buffered data -----------------------------------------------------------------

struct DIDEVICEOBJECTDATA {
    // Names the object by its offset in the device's current data format, so the same number means
    // different things per device: 12 is DIMOFS_BUTTON0 for a mouse but DIJOFS_RX for a joystick.
    DWORD dwOfs;
    DWORD dwData;  // bit 7 set: pressed; axes: position or movement
    DWORD dwTimeStamp;
    // Gives the order of events, also between devices, where equal time stamps cannot.
    DWORD dwSequence;
};
using LPDIDEVICEOBJECTDATA = DIDEVICEOBJECTDATA*;

// ---- properties -------------------------------------------------------------------

struct DIPROPHEADER {
    // Size of the whole property structure, not of this header, whose own size goes in
    // dwHeaderSize. For DIPROPDWORD the pair is 20 and 16, for DIPROPRANGE 24 and 16. The callee
    // sees only a header pointer, so these sizes tell it how much follows.
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
using LPCDIPROPHEADER = const DIPROPHEADER*;
using LPDIPROPHEADER = DIPROPHEADER*;

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// dwHow decides how dwObj is read: with DIPH_DEVICE it is 0 and the property covers the whole
// device, with DIPH_BYOFFSET it is an offset such as DIJOFS_Y, and with DIPH_BYID an object
// identifier.
#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

// Property identifiers are small numbers in pointer form, as the
// documented MAKEDIPROP makes them; they are compared, never read through.
using DIPROPID = const GUID*;
#define MAKEDIPROP(prop) (reinterpret_cast<DIPROPID>(static_cast<UINT_PTR>(prop)))
#define DIPROP_BUFFERSIZE MAKEDIPROP(1)
#define DIPROP_AXISMODE MAKEDIPROP(2)
#define DIPROP_GRANULARITY MAKEDIPROP(3)
#define DIPROP_RANGE MAKEDIPROP(4)
#define DIPROP_DEADZONE MAKEDIPROP(5)
#define DIPROP_SATURATION MAKEDIPROP(6)

#define DIPROPAXISMODE_ABS 0
#define DIPROPAXISMODE_REL 1
#define DIPROPRANGE_NOMIN static_cast<LONG>(0x80000000u)
#define DIPROPRANGE_NOMAX static_cast<LONG>(0x7FFFFFFF)

// ---- interfaces ----------------------------------------------------------------------

class IDirectInputDeviceA : public IUnknown {
public:
    virtual HRESULT GetCapabilities(LPDIDEVCAPS caps) = 0;
    virtual HRESULT GetProperty(DIPROPID property, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(DIPROPID property, LPCDIPROPHEADER header) = 0;
    // A data format must be set before this call, and the format, cooperative level and buffer
    // size are changed only while the device is not acquired. Input can be lost later, reported as
    // DIERR_INPUTLOST, after which the caller acquires again.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // size has to match the dwDataSize of the format set earlier, for example 80 with
    // c_dfDIJoystick.
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // inOut carries the capacity of data in elements on entry and the number of events delivered
    // on return, so it must be reset before each call. Events are kept only after
    // DIPROP_BUFFERSIZE was set above zero; otherwise the result is DIERR_NOTBUFFERED.
    virtual HRESULT GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, DWORD* inOut, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetEventNotification(HANDLE event) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile;
    // callers give up their reference with Release.
    ~IDirectInputDeviceA() = default;
};
using LPDIRECTINPUTDEVICEA = IDirectInputDeviceA*;

class IDirectInputDevice2A : public IDirectInputDeviceA {
public:
    // Devices flagged DIDC_POLLEDDEVICE need this before each state or data read, or the values do
    // not advance.
    virtual HRESULT Poll() = 0;

protected:
    ~IDirectInputDevice2A() = default;
};
using LPDIRECTINPUTDEVICE2A = IDirectInputDevice2A*;

class IDirectInputA : public IUnknown {
public:
    virtual HRESULT CreateDevice(REFGUID device, LPDIRECTINPUTDEVICEA* out, LPUNKNOWN outer) = 0;
    // The callback runs once per matching device with ref passed through, until it returns
    // DIENUM_STOP or the devices run out.
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
    virtual HRESULT GetDeviceStatus(REFGUID device) = 0;
    virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;

protected:
    ~IDirectInputA() = default;
};
using LPDIRECTINPUTA = IDirectInputA*;

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* out, LPUNKNOWN outer);

// ---- the multimedia joystick query --------------------------------------------------

using MMRESULT = UINT;
#define MAXPNAMELEN 32
#define MAX_JOYSTICKOEMVXDNAME 260
#define JOYSTICKID1 0
#define JOYSTICKID2 1
#define JOYERR_NOERROR 0
#define JOYERR_PARMS 165
#define JOYERR_UNPLUGGED 167
#define JOYCAPS_HASZ 0x0001
#define JOYCAPS_HASR 0x0002
#define JOYCAPS_HASU 0x0004
#define JOYCAPS_HASV 0x0008
#define JOYCAPS_HASPOV 0x0010

struct JOYCAPSA {
    WORD wMid;
    WORD wPid;
    CHAR szPname[MAXPNAMELEN];
    UINT wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
    UINT wNumButtons;
    UINT wPeriodMin, wPeriodMax;
    UINT wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
    // Holds the JOYCAPS_ bits; the Z, R, U and V ranges above mean something only when the
    // matching bit is set, while X and Y have no bit.
    UINT wCaps;
    UINT wMaxAxes, wNumAxes, wMaxButtons;
    CHAR szRegKey[MAXPNAMELEN];
    CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};

MMRESULT joyGetDevCapsA(UINT_PTR joystick, JOYCAPSA* caps, UINT size);
