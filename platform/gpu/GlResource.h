#pragma once
// Reference counting shared by every object the GL device hands out (internal to platform/gpu).
//
// Direct3D objects hold a reference to their device, and the device holds its bindings
// (textures, targets, buffers, shaders). Counting both with one counter would make a cycle, so a
// resource has two counts: the public one (AddRef/Release; while it is above zero the resource
// keeps its device alive) and a binding count the device uses. The resource is destroyed when
// both reach zero; the device drops its bindings when it is destroyed itself, so nothing leaks
// and GL objects are always deleted while the device's context exists.
#include "platform/gpu/D3D9.h"

namespace wendry::gpu {

class GlDevice;
void RetainDevice(GlDevice* device);
void ReleaseDevice(GlDevice* device);

template <class Interface>
class GlResource : public Interface {
public:
    ULONG AddRef() override {
        if (refs_++ == 0) RetainDevice(device_);
        return refs_;
    }
    ULONG Release() override {
        if (refs_ == 0) return 0;
        if (--refs_ > 0) return refs_;
        GlDevice* device = device_;
        if (binds_ == 0) {
            delete this;
            ReleaseDevice(device);
        } else {
            // Still bound: the device lets go of it at the next rebind or when it is destroyed.
            ReleaseDevice(device);
        }
        return 0;
    }
    void Bind() { ++binds_; }
    void Unbind() {
        if (binds_ > 0 && --binds_ == 0 && refs_ == 0) delete this;
    }
    GlDevice* Owner() const { return device_; }

protected:
    explicit GlResource(GlDevice* device) : device_(device) { RetainDevice(device_); }
    ~GlResource() override = default;

    GlDevice* device_;

private:
    ULONG refs_ = 1;
    ULONG binds_ = 0;
};

// The device's own object behind an interface pointer a caller handed in; null for null, and for
// an object of another kind.
template <class T>
T* As(IUnknown* object) {
    return object ? dynamic_cast<T*>(object) : nullptr;
}

// Binds b in a slot that holds a: the new one gains a binding before the old one loses its own,
// so rebinding the same object never destroys it.
template <class T>
void Rebind(T*& slot, T* object) {
    if (slot == object) return;
    if (object) object->Bind();
    T* old = slot;
    slot = object;
    if (old) old->Unbind();
}

}  // namespace wendry::gpu
