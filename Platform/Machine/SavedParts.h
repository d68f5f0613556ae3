// A machine saved as whole parts. The parts are named once, as a list of the
// machine's members; the snapshot's contents, saving and restoring all follow
// that one list, so no part is saved and then not put back. A part with a
// `Saved` type saves and restores itself (its Save and Restore decide what of
// it is state); any other part is state through and through, saved as a copy.
// A member that is a plain pointer names a part the machine uses but does not
// own (a board it runs on): the part is the object it points at.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

namespace vorel::machine {

template <typename Part>
concept SavesItself = requires { typename Part::Saved; };

template <typename Part>
struct SavedFormOf {
  using Type = Part;
};
template <SavesItself Part>
struct SavedFormOf<Part> {
  using Type = typename Part::Saved;
};

// The part a member is: the member itself, or what it points at.
template <typename Member>
decltype(auto) PartOf(Member& member) {
  if constexpr (std::is_pointer_v<std::remove_const_t<Member>>) {
    return *member;
  } else {
    return (member);
  }
}

template <typename Owner, auto... Parts>
class SavedParts {
  template <auto Part>
  using PartType = std::remove_cvref_t<decltype(PartOf(std::declval<Owner&>().*Part))>;

 public:
  // Saves every part of `owner` (const when each part saves itself const).
  template <typename Self>
    requires std::is_same_v<std::remove_const_t<Self>, Owner>
  explicit SavedParts(Self& owner) : owner_(&owner), parts_(SaveOf(PartOf(owner.*Parts))...) {}

  // The machine the parts came from; restoring puts them back there alone.
  const Owner* Source() const { return owner_; }

  // Puts every part back in `owner`, in the order of the list.
  void RestoreTo(Owner& owner) const {
    std::apply([&owner](const auto&... saved) { (RestoreOf(PartOf(owner.*Parts), saved), ...); }, parts_);
  }

 private:
  template <typename Part>
  static auto SaveOf(Part& part) {
    if constexpr (SavesItself<std::remove_const_t<Part>>) {
      return part.Save();
    } else {
      return std::remove_const_t<Part>(part);
    }
  }

  template <typename Part>
  static void RestoreOf(Part& part, const typename SavedFormOf<Part>::Type& saved) {
    if constexpr (SavesItself<Part>) {
      part.Restore(saved);
    } else {
      part = saved;
    }
  }

  const Owner* owner_;
  std::tuple<typename SavedFormOf<PartType<Parts>>::Type...> parts_;
};

}  // namespace vorel::machine
