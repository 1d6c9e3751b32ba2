/*
 * The RAM loader for the board's EZ-USB FX2 bridge.
 *
 * The host loads this program with the chip's own 0xA0 request while the CPU is held in
 * reset and then releases the CPU. The loader keeps the enumeration it was loaded under,
 * answers endpoint 0 itself and gives the host one vendor request, 0xA9, that writes and
 * reads the boot EEPROM (a 24LC128-class part at I2C address 0x51 with two address bytes
 * and 64-byte pages). It polls; no interrupt is enabled.
 *
 * Build it with build_loader beside this file; the records that the program sends are
 * generated from the compiler's output.
 */

#include <stdint.h>

/* SDCC's start-up code pages MOVX @Ri through _XPAGE. On the FX2 that page register is
 * MPAGE at 0x92; left at its default, initialised xdata would be written over the code. */
__sfr __at(0x92) _XPAGE;

/* ---- FX2 registers ---------------------------------------------------------------- */

__xdata __at(0xE65D) volatile uint8_t USBIRQ;
__xdata __at(0xE680) volatile uint8_t USBCS;
__xdata __at(0xE683) volatile uint8_t TOGCTL;
__xdata __at(0xE68A) volatile uint8_t EP0BCH;
__xdata __at(0xE68B) volatile uint8_t EP0BCL;
__xdata __at(0xE6A0) volatile uint8_t EP0CS;
__xdata __at(0xE6A3) volatile uint8_t EP2CS;
__xdata __at(0xE6A4) volatile uint8_t EP4CS;
__xdata __at(0xE6A5) volatile uint8_t EP6CS;
__xdata __at(0xE6A6) volatile uint8_t EP8CS;
__xdata __at(0xE678) volatile uint8_t I2CS;
__xdata __at(0xE679) volatile uint8_t I2DAT;
__xdata __at(0xE67A) volatile uint8_t I2CTL;
__xdata __at(0xE6B8) volatile uint8_t SETUPDAT[8];
__xdata __at(0xE740) volatile uint8_t EP0BUF[64];

#define USBIRQ_SUDAV 0x01
#define USBIRQ_URES 0x10

#define USBCS_HSM 0x80
#define USBCS_RENUM 0x02

#define EP0CS_HSNAK 0x80
#define EP0CS_BUSY 0x02
#define EPCS_STALL 0x01

#define TOGCTL_RESET 0x20
#define TOGCTL_IN 0x10

#define I2CS_START 0x80
#define I2CS_STOP 0x40
#define I2CS_LASTRD 0x20
#define I2CS_BERR 0x04
#define I2CS_ACK 0x02
#define I2CS_DONE 0x01

#define I2CTL_400KHZ 0x01

/* ---- USB descriptors ------------------------------------------------------------------ */

#define EP0_PACKET 64
#define CONFIG_TOTAL 46 /* configuration, interface and four endpoint descriptors */

/* clang-format off: a descriptor a row */
#define CONFIGURATION(type, packetLow, packetHigh)                                     \
    {                                                                                  \
        9, type, CONFIG_TOTAL, 0, 1, 1, 0, 0x80, 50, /* one configuration, 100 mA */   \
            9, 4, 0, 0, 4, 0xFF, 0, 0, 0,            /* interface 0: four endpoints */ \
            7, 5, 0x02, 2, packetLow, packetHigh, 0, /* bulk 2 OUT */                  \
            7, 5, 0x04, 2, packetLow, packetHigh, 0, /* bulk 4 OUT */                  \
            7, 5, 0x86, 2, packetLow, packetHigh, 0, /* bulk 6 IN */                   \
            7, 5, 0x88, 2, packetLow, packetHigh, 0  /* bulk 8 IN */                   \
    }
/* clang-format on */

struct Descriptors {
    uint8_t device[18];
    uint8_t qualifier[10];
    uint8_t highSpeed[CONFIG_TOTAL];
    uint8_t fullSpeed[CONFIG_TOTAL];
    uint8_t languages[4];
    uint8_t maker[16];
    uint8_t product[14];
};

/* The bridge maker's default identity, which the host reports as a bridge that needs a
 * power cycle. The block sits at a fixed address so that the program's tests can find the
 * device descriptor in the records. */
__code __at(0x1B00) const struct Descriptors kDescriptors = {
    /* USB 2.00, vendor class, 64-byte endpoint 0, 0x04B4/0x1004, strings 1 and 2 */
    {18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, EP0_PACKET, 0xB4, 0x04, 0x04, 0x10, 0x00, 0x00, 1, 2, 0,
     1},
    {10, 6, 0x00, 0x02, 0xFF, 0xFF, 0xFF, EP0_PACKET, 1, 0},
    CONFIGURATION(2, 0x00, 0x02),
    CONFIGURATION(2, 0x40, 0x00),
    {4, 3, 0x09, 0x04},
    {16, 3, 'C', 0, 'y', 0, 'p', 0, 'r', 0, 'e', 0, 's', 0, 's', 0},
    {14, 3, 'E', 0, 'Z', 0, '-', 0, 'U', 0, 'S', 0, 'B', 0},
};

#define DESCRIPTOR_DEVICE 1
#define DESCRIPTOR_CONFIGURATION 2
#define DESCRIPTOR_STRING 3
#define DESCRIPTOR_QUALIFIER 6
#define DESCRIPTOR_OTHER_SPEED 7

/* ---- The request being answered ------------------------------------------------------- */

/* A copy of SETUPDAT: a new SETUP overwrites the registers while we still work. */
static uint8_t requestType;
static uint8_t request;
static uint16_t value;
static uint16_t index;
static uint16_t length;

/* The host configured the device under the enumeration that the loader keeps, so it
 * starts configured; a bus reset deconfigures it. */
static uint8_t configuration = 1;
static uint8_t remoteWakeup;

/* A new SETUP or a bus reset means the host has given up the transfer under way. */
static uint8_t HostAbandoned(void) {
    return (USBIRQ & (USBIRQ_SUDAV | USBIRQ_URES)) != 0;
}

/* Waits until endpoint 0's buffer belongs to the CPU again; 0 when the host abandoned the
 * transfer meanwhile (a SETUP clears BUSY too, and its bytes must not be taken as data). */
static uint8_t WaitEp0Free(void) {
    while (EP0CS & EP0CS_BUSY) {
        if (HostAbandoned()) {
            return 0;
        }
    }
    return !HostAbandoned();
}

/* The status stage: HSNAK = 1 lets the hardware finish the request. */
static void Acknowledge(void) {
    EP0CS = EP0CS_HSNAK;
}

/* STALL together with HSNAK refuses the request; the next SETUP clears the stall. */
static void Refuse(void) {
    EP0CS = EP0CS_HSNAK | EPCS_STALL;
}

/* Arms endpoint 0 with n bytes already in EP0BUF; writing the low count arms it. */
static void ArmIn(uint8_t n) {
    EP0BCH = 0;
    EP0BCL = n;
}

/* Sends a short reply that fits one packet and ends the request. */
static void ReplySmall(uint8_t first, uint8_t second, uint8_t n) {
    if (length == 0) {
        Acknowledge(); /* no data stage was asked for */
        return;
    }
    if (!WaitEp0Free()) {
        return;
    }
    EP0BUF[0] = first;
    EP0BUF[1] = second;
    ArmIn(length < n ? (uint8_t)length : n);
    Acknowledge();
}

/* Sends a descriptor, cut to wLength, in 64-byte packets. typeOverride, when not 0,
 * replaces the descriptor type byte (the other-speed configuration is the configuration of
 * the other speed under type 7). */
static void SendDescriptor(const __code uint8_t* bytes, uint16_t total, uint8_t typeOverride) {
    uint16_t sent = 0;
    uint8_t n = 0;
    uint8_t i;
    if (total > length) {
        total = length;
    }
    while (sent < total) {
        n = total - sent > EP0_PACKET ? EP0_PACKET : (uint8_t)(total - sent);
        if (!WaitEp0Free()) {
            return;
        }
        for (i = 0; i < n; ++i) {
            EP0BUF[i] = bytes[sent + i];
        }
        if (sent == 0 && typeOverride != 0 && n > 1) {
            EP0BUF[1] = typeOverride;
        }
        ArmIn(n);
        sent += n;
    }
    /* A reply shorter than asked that ends on a full packet needs a zero-length packet, or
     * the host keeps waiting for more. */
    if (n == EP0_PACKET && total < length) {
        if (!WaitEp0Free()) {
            return;
        }
        ArmIn(0);
    }
    Acknowledge();
}

static void GetDescriptor(void) {
    uint8_t type = (uint8_t)(value >> 8);
    uint8_t number = (uint8_t)value;
    uint8_t highSpeed = (USBCS & USBCS_HSM) != 0;
    if (type == DESCRIPTOR_DEVICE) {
        SendDescriptor(kDescriptors.device, sizeof kDescriptors.device, 0);
    } else if (type == DESCRIPTOR_QUALIFIER) {
        SendDescriptor(kDescriptors.qualifier, sizeof kDescriptors.qualifier, 0);
    } else if (type == DESCRIPTOR_CONFIGURATION && number == 0) {
        SendDescriptor(highSpeed ? kDescriptors.highSpeed : kDescriptors.fullSpeed, CONFIG_TOTAL,
                       0);
    } else if (type == DESCRIPTOR_OTHER_SPEED && number == 0) {
        SendDescriptor(highSpeed ? kDescriptors.fullSpeed : kDescriptors.highSpeed, CONFIG_TOTAL,
                       DESCRIPTOR_OTHER_SPEED);
    } else if (type == DESCRIPTOR_STRING && number == 0) {
        SendDescriptor(kDescriptors.languages, sizeof kDescriptors.languages, 0);
    } else if (type == DESCRIPTOR_STRING && number == 1) {
        SendDescriptor(kDescriptors.maker, sizeof kDescriptors.maker, 0);
    } else if (type == DESCRIPTOR_STRING && number == 2) {
        SendDescriptor(kDescriptors.product, sizeof kDescriptors.product, 0);
    } else {
        Refuse();
    }
}

/* The control and status register of an endpoint of our interface, or 0 for any other
 * endpoint. Endpoint 0 has no halt of its own to keep. */
static volatile __xdata uint8_t* EndpointStatus(uint8_t address) {
    switch (address) {
        case 0x02:
            return &EP2CS;
        case 0x04:
            return &EP4CS;
        case 0x86:
            return &EP6CS;
        case 0x88:
            return &EP8CS;
        default:
            return 0;
    }
}

static uint8_t IsEndpointZero(uint8_t address) {
    return (address & 0x7F) == 0;
}

static void GetStatus(void) {
    volatile __xdata uint8_t* status;
    uint8_t recipient = requestType & 0x1F;
    if (recipient == 0) {
        /* Bus powered; bit 1 tells whether remote wakeup is enabled. */
        ReplySmall(remoteWakeup ? 0x02 : 0x00, 0, 2);
    } else if (recipient == 1 && index == 0) {
        ReplySmall(0, 0, 2);
    } else if (recipient == 2 && IsEndpointZero((uint8_t)index)) {
        ReplySmall(0, 0, 2);
    } else if (recipient == 2 && (status = EndpointStatus((uint8_t)index)) != 0) {
        ReplySmall(*status & EPCS_STALL, 0, 2);
    } else {
        Refuse();
    }
}

/* SET_FEATURE (set = 1) and CLEAR_FEATURE (set = 0). */
static void ChangeFeature(uint8_t set) {
    volatile __xdata uint8_t* status;
    uint8_t recipient = requestType & 0x1F;
    uint8_t address = (uint8_t)index;
    if (recipient == 0 && value == 1) {
        remoteWakeup = set;
        Acknowledge();
    } else if (recipient == 2 && value == 0 && IsEndpointZero(address)) {
        Acknowledge();
    } else if (recipient == 2 && value == 0 && (status = EndpointStatus(address)) != 0) {
        if (set) {
            *status |= EPCS_STALL;
        } else {
            *status &= ~EPCS_STALL;
            /* A cleared halt restarts the endpoint's data toggle at DATA0: select the
             * endpoint and direction, then pulse the reset bit. */
            TOGCTL = (address & 0x0F) | ((address & 0x80) ? TOGCTL_IN : 0);
            TOGCTL = (address & 0x0F) | ((address & 0x80) ? TOGCTL_IN : 0) | TOGCTL_RESET;
        }
        Acknowledge();
    } else {
        Refuse();
    }
}

static void HandleStandardRequest(void) {
    switch (request) {
        case 0x00:
            if (requestType & 0x80) {
                GetStatus();
            } else {
                Refuse();
            }
            break;
        case 0x01:
        case 0x03:
            if (requestType & 0x80) {
                Refuse();
            } else {
                ChangeFeature(request == 0x03);
            }
            break;
        case 0x05:
            /* SET_ADDRESS belongs to the hardware; should it show here, just finish it. */
            Acknowledge();
            break;
        case 0x06:
            if (requestType == 0x80) {
                GetDescriptor();
            } else {
                Refuse();
            }
            break;
        case 0x08:
            if (requestType == 0x80) {
                ReplySmall(configuration, 0, 1);
            } else {
                Refuse();
            }
            break;
        case 0x09:
            if (requestType == 0x00 && value <= 1) {
                configuration = (uint8_t)value;
                Acknowledge();
            } else {
                Refuse();
            }
            break;
        case 0x0A:
            if (requestType == 0x81 && index == 0 && configuration != 0) {
                ReplySmall(0, 0, 1);
            } else {
                Refuse();
            }
            break;
        case 0x0B:
            if (requestType == 0x01 && index == 0 && value == 0 && configuration != 0) {
                Acknowledge();
            } else {
                Refuse();
            }
            break;
        default:
            Refuse();
            break;
    }
}

/* ---- I2C and the EEPROM ------------------------------------------------------------------ */

#define EEPROM_WRITE 0xA2 /* 0x51 << 1 */
#define EEPROM_READ 0xA3
#define EEPROM_PAGE 64
#define NO_EEPROM_BYTE 0xCD
/* A write cycle lasts up to 5 ms; one polling attempt takes about ten bit times. This bound
 * is several times longer, so only a part that has gone away ends the wait. */
#define WRITE_CYCLE_POLLS 2000

/* Waits for the byte under way; 0 on a bus error. */
static uint8_t I2cWaitDone(void) {
    while (!(I2CS & I2CS_DONE)) {
    }
    return !(I2CS & I2CS_BERR);
}

/* Sends a byte and tells whether it was acknowledged. */
static uint8_t I2cSend(uint8_t byte) {
    I2DAT = byte;
    return I2cWaitDone() && (I2CS & I2CS_ACK);
}

/* I2CS is written whole, never read-modify-written: a LASTRD left from an earlier read
 * would otherwise carry into the next transaction. */

/* Ends the transaction and waits until the STOP has gone out; a START before that would
 * be lost. */
static void I2cStop(void) {
    I2CS = I2CS_STOP;
    while (I2CS & I2CS_STOP) {
    }
}

/* START and the address byte; 1 when the part acknowledged. Without an acknowledgement
 * the bus is released again. */
static uint8_t I2cStart(uint8_t addressByte) {
    I2CS = I2CS_START;
    if (I2cSend(addressByte)) {
        return 1;
    }
    I2cStop();
    return 0;
}

/* While the EEPROM writes a page internally it does not acknowledge its address, so
 * asking until it does is how we learn that the write has finished. */
static uint8_t EepromWaitWriteCycle(void) {
    uint16_t polls;
    for (polls = 0; polls < WRITE_CYCLE_POLLS; ++polls) {
        if (I2cStart(EEPROM_WRITE)) {
            I2cStop();
            return 1;
        }
    }
    return 0;
}

/* START, the part's address and the two bytes of the memory address. */
static uint8_t EepromAddress(uint16_t address) {
    if (!I2cStart(EEPROM_WRITE)) {
        return 0;
    }
    if (I2cSend((uint8_t)(address >> 8)) && I2cSend((uint8_t)address)) {
        return 1;
    }
    I2cStop();
    return 0;
}

/* Writes n bytes from EP0BUF[from] that lie within one page, and waits for the write cycle
 * to end. */
static uint8_t EepromWritePage(uint16_t address, uint8_t from, uint8_t n) {
    uint8_t ok;
    if (!EepromAddress(address)) {
        return 0;
    }
    for (ok = 1; ok && n != 0; --n) {
        ok = I2cSend(EP0BUF[from++]);
    }
    /* The STOP right after a data byte starts the internal write cycle. */
    I2cStop();
    return EepromWaitWriteCycle() && ok;
}

/* Writes the n bytes of EP0BUF to the EEPROM from address on, one page at a time: a write
 * that runs past the end of a page would wrap to the page's start. */
static uint8_t EepromWritePacket(uint16_t address, uint8_t n) {
    uint8_t from = 0;
    uint8_t room;
    while (from < n) {
        room = EEPROM_PAGE - ((uint8_t)address & (EEPROM_PAGE - 1));
        if (room > n - from) {
            room = n - from;
        }
        if (!EepromWritePage(address, from, room)) {
            return 0;
        }
        address += room;
        from += room;
    }
    return 1;
}

/* Reads n (1 to 64) bytes from address into EP0BUF with a random read: the address pointer
 * is unknown, so it is set first and a repeated START turns to reading. */
static uint8_t EepromReadPacket(uint16_t address, uint8_t n) {
    uint8_t i;
    if (!EepromAddress(address)) {
        return 0;
    }
    if (!I2cStart(EEPROM_READ)) {
        return 0;
    }
    /* The last byte is not acknowledged, which tells the part to stop sending. */
    if (n == 1) {
        I2CS = I2CS_LASTRD;
    }
    i = I2DAT; /* this dummy read clocks in the first byte */
    for (i = 0; i < n; ++i) {
        if (!I2cWaitDone()) {
            I2cStop();
            return 0;
        }
        if (i + 2 == n) {
            I2CS = I2CS_LASTRD;
        }
        if (i + 1 == n) {
            /* STOP before the last read, so that reading it clocks no further byte. */
            I2CS = I2CS_STOP | I2CS_LASTRD;
        }
        EP0BUF[i] = I2DAT;
    }
    while (I2CS & I2CS_STOP) {
    }
    return 1;
}

/* ---- Vendor request 0xA9 --------------------------------------------------------------- */

#define REQUEST_EEPROM 0xA9

/* Host to device: the data stage goes into the EEPROM from wValue on, packet by packet.
 * The status stage is held back until the last write cycle has ended, so the host cannot
 * start its next request while the part is still busy. A write the EEPROM does not take
 * ends with a stall; the rest of the data is still accepted so the transfer completes. */
static void EepromWrite(void) {
    uint16_t address = value;
    uint16_t remaining = length;
    uint8_t ok = 1;
    uint8_t n;
    while (remaining != 0) {
        EP0BCL = 0; /* arms endpoint 0 for the next OUT packet */
        if (!WaitEp0Free()) {
            return;
        }
        n = EP0BCL;
        if (n > remaining) {
            n = (uint8_t)remaining;
        }
        if (ok && n != 0) {
            ok = EepromWritePacket(address, n);
        }
        address += n;
        remaining -= n;
        if (n < EP0_PACKET) {
            break; /* a short packet ends the data stage */
        }
    }
    if (ok) {
        Acknowledge();
    } else {
        Refuse();
    }
}

/* Device to host: wLength bytes from wValue on, in 64-byte packets. A packet whose address
 * the EEPROM does not acknowledge is all 0xCD, which the host takes for "no EEPROM". */
static void EepromRead(void) {
    uint16_t address = value;
    uint16_t remaining = length;
    uint8_t n;
    uint8_t i;
    while (remaining != 0) {
        n = remaining > EP0_PACKET ? EP0_PACKET : (uint8_t)remaining;
        if (!WaitEp0Free()) {
            return;
        }
        if (!EepromReadPacket(address, n)) {
            for (i = 0; i < n; ++i) {
                EP0BUF[i] = NO_EEPROM_BYTE;
            }
        }
        ArmIn(n);
        address += n;
        remaining -= n;
    }
    /* The host asked for exactly wLength bytes, so no zero-length packet is needed. */
    Acknowledge();
}

static void HandleVendorRequest(void) {
    if (request != REQUEST_EEPROM || index != 0) {
        Refuse();
    } else if (requestType == 0x40) {
        EepromWrite();
    } else if (requestType == 0xC0) {
        EepromRead();
    } else {
        Refuse();
    }
}

static void HandleSetup(void) {
    requestType = SETUPDAT[0];
    request = SETUPDAT[1];
    value = SETUPDAT[2] | (uint16_t)SETUPDAT[3] << 8;
    index = SETUPDAT[4] | (uint16_t)SETUPDAT[5] << 8;
    length = SETUPDAT[6] | (uint16_t)SETUPDAT[7] << 8;
    switch (requestType & 0x60) {
        case 0x00:
            HandleStandardRequest();
            break;
        case 0x40:
            HandleVendorRequest();
            break;
        default:
            Refuse();
            break;
    }
}

/* Runs before the start-up code clears and initialises RAM, so the loader takes over
 * endpoint 0 as early as it can. */
unsigned char _sdcc_external_startup(void) {
    /* SUDAV is still set from the 0xA0 request that released the CPU, which the hardware
     * has already answered; answering it again would upset the next transfer. */
    USBIRQ = USBIRQ_SUDAV;
    /* RENUM = 1 hands every request but SET_ADDRESS to us. DISCON stays 0: the device
     * does not re-enumerate, so the host's open handle stays valid. */
    USBCS |= USBCS_RENUM;
    return 0;
}

void main(void) {
    /* 400 kHz cuts the time of a whole-EEPROM read-back to a quarter; the 24LC128 class
     * runs at it. */
    I2CTL = I2CTL_400KHZ;
    for (;;) {
        if (USBIRQ & USBIRQ_URES) {
            /* A bus reset leaves the device unconfigured; the new enumeration is ours. */
            USBIRQ = USBIRQ_URES;
            configuration = 0;
            remoteWakeup = 0;
        }
        if (USBIRQ & USBIRQ_SUDAV) {
            USBIRQ = USBIRQ_SUDAV;
            HandleSetup();
        }
    }
}
