#pragma once
// The parse state every format reader takes by reference, declared alone: the headers of the
// layer records declare their readers with it, since the state itself holds those records.
namespace brisklume {

struct NameplateLoadContext;

}  // namespace brisklume
