#pragma once
// The numbers of the reader's protocol: the line's frame prefix, the message types, the commands and the
// answer codes that the link, the configurator and the reader simulator exchange. Each number is named once,
// here; the frames' layouts are told where they are built and read (link/hardware.h, link/login.h).
// Plain constants, no Qt.

#include <cstdint>

namespace protocol {

// ---- Line and frame ------------------------------------------------------------------------------------

// Every frame crosses the line as this text followed by the frame's bytes in upper-case hexadecimal.
constexpr char LinePrefix[] = "Message:";
constexpr int32_t LinePrefixLength = 8;

// The PC's bus address: the source of every frame it sends, the destination of the reader's answers.
constexpr uint8_t PcAddress = 255;

// Message types (frame byte 0).
// Configuration request, to the reader: byte 4 a counter, byte 5 the command, then its arguments.
constexpr uint8_t ConfigurationRequestType = 1;
// Acknowledgement of a short command, from the reader: byte 5 the command frame's type, byte 6 its checksum.
constexpr uint8_t AcknowledgementType = 2;
// Short command, to the reader: bytes 4 and 5 the command, byte 6 its parameter. The reader answers some
// requests with a frame of this type too: byte 5 the command answered, byte 6 a value.
constexpr uint8_t ShortCommandType = 3;
// Data frame, both ways: byte 4 0, byte 5 the inner length, byte 6 the command, then data.
constexpr uint8_t DataFrameType = 4;
// Configuration answer, from the reader: byte 5 the answer code.
constexpr uint8_t ConfigurationAnswerType = 7;
// Busy, from the reader: byte 5 the milliseconds it asks the PC to keep waiting.
constexpr uint8_t BusyType = 10;

// ---- Configuration requests (byte 5) and their answer codes (answer byte 5) ----------------------------

constexpr uint8_t EnterConfigurationCommand = 1; // with the two guard bytes (CONFIG_GUARD_BYTES)
constexpr uint8_t LeaveConfigurationCommand = 2;
constexpr uint8_t DeviceTypeCommand = 9;
constexpr uint8_t VersionCommand = 20;
constexpr uint8_t FactoryConfigurationCommand = 46;
// The FLASH block commands; the reader answers each with its own code.
constexpr uint8_t FlashWriteCode = 14; // a block write, and with no data the completion of a write
constexpr uint8_t FlashReadCode = 15;

constexpr uint8_t NoVersionAnswer = 0;
constexpr uint8_t DoneAnswer = 7;
constexpr uint8_t DeviceTypeAnswer = 10; // the type in bytes 6 (low) and 7 (high)
constexpr uint8_t VersionAnswer = 21;    // the version in bytes 9, 8 and 7 (+ 2000)

// ---- Short commands (bytes 4 and 5) --------------------------------------------------------------------

constexpr int32_t LoginChallengeCommand = 3; // parameter 0; answered with a challenge frame
constexpr int32_t LastCardCommand = 14;      // parameter 0; answered with a report of the last chip
constexpr int32_t StartChipCommand = 44;     // parameter: the chip command's code
constexpr int32_t CancelChipCommand = 46;    // parameter 0
constexpr int32_t SignalCommand = 132;       // parameter: the signal
constexpr int32_t NameFailedSignal = 5;      // a holder's name could not be read

// The reader's frames of the short command type: the login verdict (byte 5 LoginGranted when access is
// granted, then the access level in byte 6), the acknowledgement of a data block (byte 5 LoadDataBlock,
// byte 6 the block's sum) and the key-expired frame (byte 5 KeyExpiredCommand, byte 6 KeyExpiredValue).
constexpr uint8_t LoginGranted = 5;
constexpr uint8_t KeyExpiredCommand = 8;
constexpr uint8_t KeyExpiredValue = 3;

// ---- Data frames (byte 6) ------------------------------------------------------------------------------

// To the reader.
constexpr uint8_t LoginFrame = 5;     // the enciphered password block
constexpr uint8_t LoadDataBlock = 45; // a data block for a chip command: kind, mark, offset, data
// From the reader.
constexpr uint8_t NameFrame = 1;      // the holder's name behind a record that was read
constexpr uint8_t ChallengeFrame = 3; // the login challenge's 8 bytes
constexpr uint8_t ChipAnswer = 44;    // a chip command's answer: byte 7 its code, byte 8 the status
// The reports of the last chip.
constexpr uint8_t CardReport = 0x88;             // the ID plain, no type
constexpr uint8_t EncipheredReport = 0x97;       // type and ID enciphered with a salt
constexpr uint8_t DoublyEncipheredReport = 0x98; // enciphered with the login key, then with a salt
constexpr uint8_t ConfirmationReport = 0x99;     // type and ID plain

// The access level at which the reader enciphers the FLASH blocks, the data blocks, the chip answers and
// the reports; a data block and a chip answer carry it as their mark when enciphered (0 when plain).
constexpr uint8_t EncipheredLevel = 2;

// ---- Chip commands (the parameter of StartChipCommand, byte 7 of the answer) ---------------------------

constexpr int32_t ChipIdentify = 1;
constexpr int32_t ChipChangeCardKey = 51;
constexpr int32_t ChipChangeCardKeySimple = 52;
constexpr int32_t ChipReadName = 176;
constexpr int32_t ChipReadRecord = 187; // the answer carries the record; a name frame follows
constexpr int32_t ChipCreateRecord = 202;
constexpr int32_t ChipDeleteApplication = 218;
constexpr int32_t ChipDeleteFile = 223;
constexpr int32_t ChipChangeRecord = 225;
constexpr int32_t ChipChangeName = 226;
constexpr int32_t ChipFormat = 252;

} // namespace protocol
