#pragma once
// How an encoded packet is handed from a decoder's slot to the transmit side:
// a shared, immutable image. Whoever holds the reference keeps that image
// alive and unchanged, however often the slot is rebuilt meanwhile.
#include "encoder/SerialImage.h"

#include <memory>

namespace railvox {

using PacketRef = std::shared_ptr<const SerialImage>;

} // namespace railvox
