/*
 * Hides a call target behind a small abstract type, so that a caller can hold and run a callback
 * without knowing the class or function behind it. The base template fixes the signature of
 * Invoke; the derived templates store a target and forward the arguments to it unchanged. The two
 * getters expose the target as untyped addresses. A member delegate keeps a bare pointer and takes
 * no ownership, so the object has to outlive the last Invoke.
 */
#pragma once

namespace base {

// Callables with zero, one or two arguments. A member delegate binds an object and one of
// its member functions; C++ member pointers carry the this-adjustment of a second base.
template <class R>
class Delegate0 {
 public:
  virtual const void* GetObject() const = 0;
  virtual const void* GetFunction() const = 0;
  virtual ~Delegate0() = default;
  virtual R Invoke() = 0;
};

template <class A, class R>
class Delegate1 {
 public:
  virtual const void* GetObject() const = 0;
  virtual const void* GetFunction() const = 0;
  virtual ~Delegate1() = default;
  virtual R Invoke(A a) = 0;
};

template <class A, class B, class R>
class Delegate2 {
 public:
  virtual const void* GetObject() const = 0;
  virtual const void* GetFunction() const = 0;
  virtual ~Delegate2() = default;
  virtual R Invoke(A a, B b) = 0;
};

template <class C, class R>
class MemberDelegate0 : public Delegate0<R> {
 public:
  using Method = R (C::*)();
  MemberDelegate0(C* object, Method method) : mObject(object), mMethod(method) {}
  const void* GetObject() const override { return mObject; }
  // A member pointer does not convert to void*, so this is the address of the delegate's own
  // mMethod. Two delegates bound to the same method give different addresses, and each address is
  // valid only while its delegate lives.
  const void* GetFunction() const override { return &mMethod; }
  R Invoke() override { return (mObject->*mMethod)(); }

 private:
  C* mObject;
  Method mMethod;
};

template <class C, class A, class R>
class MemberDelegate1 : public Delegate1<A, R> {
 public:
  using Method = R (C::*)(A);
  MemberDelegate1(C* object, Method method) : mObject(object), mMethod(method) {}
  const void* GetObject() const override { return mObject; }
  const void* GetFunction() const override { return &mMethod; }
  R Invoke(A a) override { return (mObject->*mMethod)(a); }

 private:
  C* mObject;
  Method mMethod;
};

template <class C, class A, class B, class R>
class MemberDelegate2 : public Delegate2<A, B, R> {
 public:
  using Method = R (C::*)(A, B);
  MemberDelegate2(C* object, Method method) : mObject(object), mMethod(method) {}
  const void* GetObject() const override { return mObject; }
  const void* GetFunction() const override { return &mMethod; }
  R Invoke(A a, B b) override { return (mObject->*mMethod)(a, b); }

 private:
  C* mObject;
  Method mMethod;
};

// Binds a plain function; GetObject gives the function, GetFunction gives null.
template <class A, class B, class R>
class StaticDelegate2 : public Delegate2<A, B, R> {
 public:
  using Function = R (*)(A, B);
  explicit StaticDelegate2(Function function) : mFunction(function) {}
  // Casting a function pointer to an object pointer is only conditionally supported in C++, so
  // this relies on a platform where both fit one representation.
  const void* GetObject() const override { return reinterpret_cast<const void*>(mFunction); }
  const void* GetFunction() const override { return nullptr; }
  R Invoke(A a, B b) override { return mFunction(a, b); }

 private:
  Function mFunction;
};

}  // namespace base
