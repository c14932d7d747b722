// The reference-counting model shared by the host and every plug-in: a GUID type, the root
// interface IInterface, a smart pointer, and the helper through which a class names the
// interfaces it answers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// A 128-bit interface identity, written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  static constexpr TGUID Parse(const char* s) {
    TGUID g;
    int nibble = 0;  // 0..31: which hexadecimal digit comes next
    for (const char* p = s; *p; ++p) {
      const char c = *p;
      int v = -1;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      if (v < 0) continue;
      if (nibble < 8) g.D1 = (g.D1 << 4) | uint32_t(v);
      else if (nibble < 12) g.D2 = uint16_t((g.D2 << 4) | v);
      else if (nibble < 16) g.D3 = uint16_t((g.D3 << 4) | v);
      else {
        const int i = (nibble - 16) / 2;
        g.D4[i] = uint8_t((g.D4[i] << 4) | v);
      }
      ++nibble;
    }
    return g;
  }

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
};

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);

// Root of every interface. Implemented by whoever makes the object; every holder of a pointer it
// means to keep calls AddRef, and Release when done. The last Release destroys the object.
// Interfaces derive virtually so that one object has one IInterface and one IOTANotifier.
struct IInterface {
  static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
  using TBase = void;
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IInterface() = default;  // objects go through Release, never through delete of an interface
};

// Holds one reference to an interface for as long as it lives.
template <class I>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(std::nullptr_t) {}
  TComPtr(I* p) : FPtr(p) {
    if (FPtr) FPtr->AddRef();
  }
  TComPtr(const TComPtr& o) : TComPtr(o.FPtr) {}
  TComPtr(TComPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class J>
  TComPtr(const TComPtr<J>& o) : TComPtr(static_cast<I*>(o.Get())) {}
  ~TComPtr() { Reset(); }
  TComPtr& operator=(TComPtr o) noexcept {
    std::swap(FPtr, o.FPtr);
    return *this;
  }
  void Reset() {
    if (I* p = std::exchange(FPtr, nullptr)) p->Release();
  }
  // Takes over a reference the caller already owns (as QueryInterface hands out).
  static TComPtr Adopt(I* p) {
    TComPtr r;
    r.FPtr = p;
    return r;
  }
  I* Get() const { return FPtr; }
  I* operator->() const { return FPtr; }
  I& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  friend bool operator==(const TComPtr& a, const TComPtr& b) { return a.FPtr == b.FPtr; }

 private:
  I* FPtr = nullptr;
};

// Asks an object for interface I; an empty pointer when it does not support it.
template <class I>
TComPtr<I> Supports(IInterface* obj) {
  void* p = nullptr;
  if (obj && obj->QueryInterface(I::IID, &p) == S_OK && p) return TComPtr<I>::Adopt(static_cast<I*>(p));
  return {};
}
template <class I, class J>
TComPtr<I> Supports(const TComPtr<J>& obj) {
  return Supports<I>(static_cast<IInterface*>(obj.Get()));
}

// The error of a cast to an interface the object does not support (a service the host does not
// offer, for example).
class EIntfCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reference-counted object root. An object is born holding one reference, so that what its
// construction hands out and takes back cannot destroy it; the factory runs AfterConstruction
// once the most derived constructor is done and then passes that reference to its caller. The
// last Release runs BeforeDestruction, then deletes.
class TInterfacedObject : public virtual IInterface {
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == IInterface::IID) {
      *obj = static_cast<IInterface*>(this);
      AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t AddRef() override { return ++FRefCount; }
  int32_t Release() override {
    const int32_t r = --FRefCount;
    if (r == 0) {
      // Keep the count up while the object tears down, so that a stray AddRef/Release pair
      // made from BeforeDestruction or a destructor cannot delete it twice.
      FRefCount = 1;
      BeforeDestruction();
      delete this;
    }
    return r;
  }
  int32_t RefCount() const { return FRefCount; }

  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

 protected:
  virtual ~TInterfacedObject() = default;

 private:
  int32_t FRefCount = 1;
  template <class T, class... A>
  friend TComPtr<T> MakeInterfaced(A&&... args);
};

// The factory of every reference-counted object: constructs it, runs AfterConstruction, and
// returns it holding one reference. If AfterConstruction throws, the object is destroyed.
template <class T, class... A>
TComPtr<T> MakeInterfaced(A&&... args) {
  T* obj = new T(std::forward<A>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    obj->FRefCount = 0;
    delete static_cast<TInterfacedObject*>(obj);
    throw;
  }
  return TComPtr<T>::Adopt(obj);
}

namespace host_detail {
// Walks an interface and the interfaces it derives from (each names its parent as TBase).
template <class I, class Self>
bool TryChain(Self* self, const TGUID& iid, void** obj) {
  if constexpr (std::is_void_v<I>) {
    return false;
  } else {
    if (iid == I::IID) {
      *obj = static_cast<I*>(self);
      return true;
    }
    return TryChain<typename I::TBase>(self, iid, obj);
  }
}
}  // namespace host_detail

// Base + the interfaces a class answers: QueryInterface finds each listed interface and the
// interfaces it derives from, then asks Base. Reference counting is Base's.
//   class TMine : public TImplements<TTrelNotifierObject, IOTAIDENotifier80> {...};
template <class Base, class... Interfaces>
class TImplements : public Base, public virtual Interfaces... {
 public:
  using Base::Base;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if ((host_detail::TryChain<Interfaces>(this, iid, obj) || ...)) {
      this->AddRef();
      return S_OK;
    }
    return Base::QueryInterface(iid, obj);
  }
  int32_t AddRef() override { return Base::AddRef(); }
  int32_t Release() override { return Base::Release(); }
};
