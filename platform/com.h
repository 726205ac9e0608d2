// The COM basics the DirectX stand-ins share: results, interface ids and
// the reference-counted base interface. No COM runtime: objects are made
// by their own creation functions and go with their last Release.
#pragma once

#include "platform/wintypes.h"

using HRESULT = LONG;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using REFGUID = const GUID&;
using REFIID = const GUID&;
using IID = GUID;
using LPGUID = GUID*;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // objects go through Release
};
using LPUNKNOWN = IUnknown*;

extern const GUID IID_IUnknown;

namespace platform {

// What the stand-ins' objects share: a reference count, a place in a count
// of objects alive (Tally::alive, an int), and the answer to
// QueryInterface. The last Release deletes the object.
template <class Interface, class Tally>
class CountedObject : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    CountedObject() { ++Tally::alive; }
    virtual ~CountedObject() { --Tally::alive; }
    // The face asked for (null: none of ours), with a reference.
    HRESULT Answer(void** object, void* face) {
        if (!object) return E_INVALIDARG;
        *object = face;
        if (!face) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    ULONG refs_ = 1;
};

}  // namespace platform
