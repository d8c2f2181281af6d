/*
 * Turns each parsed script call into one call on the machine, picking the method by the call's op
 * and passing its numbers by position. Block captures and pastes also look up a store by name, and
 * those stores outlive the call, so a later paste can use what an earlier capture left.
 */
#include "platform/script_runner.h"

namespace dv {

BlockStore& ScriptRunner::store(const Call& call) {
    std::unique_ptr<BlockStore>& slot = stores_[call.store];
    // Tests whether a capacity was given, not its value: an explicit 0 also replaces the store.
    // Replacing destroys the old one, so no reference to it may be kept across calls. A new name
    // without a capacity gets 0.
    if (call.capacity_bytes || !slot) {
        slot = std::make_unique<BlockStore>(call.store, call.capacity_bytes.value_or(0));
    }
    return *slot;
}

void ScriptRunner::run(const Call& call) {
    Machine& m = machine_;
    const auto& n = call.numbers;
    switch (call.op) {
        case Op::SetDisplayMode: m.setDisplayMode(); break;
        case Op::SetPaletteEntry: m.setPaletteEntry(n[0], call.palette_value); break;
        case Op::ResetPalette: m.resetPalette(); break;
        case Op::ClearScreen: m.clearScreen(); break;
        case Op::PlotPoint:
            if (call.number_count > 2) {
                m.plotPoint(n[0], n[1], n[2]);
            } else {
                m.plotPoint(n[0], n[1]);
            }
            break;
        case Op::DrawLine:
            if (call.number_count > 4) {
                m.drawLine(n[0], n[1], n[2], n[3], n[4]);
            } else {
                m.drawLine(n[0], n[1], n[2], n[3]);
            }
            break;
        case Op::FillBox: m.fillBox(n[0], n[1], n[2], n[3], n[4]); break;
        case Op::DrawEllipse:
            // The fifth number is optional: with four, 1.0 goes in its place.
            m.drawEllipse(n[0], n[1], n[2], n[3], call.number_count > 4 ? n[4] : 1.0f);
            break;
        case Op::DrawArc:
            m.drawArc(n[0], n[1], n[2], n[3], n[4], n[5], call.number_count > 6 ? n[6] : 1.0f);
            break;
        case Op::FloodFill: m.floodFill(n[0], n[1], n[2]); break;
        // The store is made before the capture starts, so a fault in the capture leaves a replaced
        // store replaced.
        case Op::CaptureBlock: m.captureBlock(n[0], n[1], n[2], n[3], store(call)); break;
        case Op::PasteBlock: m.pasteBlock(n[0], n[1], store(call), call.mode); break;
        case Op::SetTextPosition: m.setTextPosition(n[0], n[1]); break;
        case Op::SetTextColour: m.setTextColour(n[0]); break;
        case Op::PrintText: m.printText(call.text, call.newline); break;
        case Op::ReadKey: m.readKey(); break;
        case Op::ClockSeconds: m.clockSeconds(); break;
        case Op::SeedRandom: m.seedRandom(n[0]); break;
        case Op::RandomUnit: m.randomUnit(); break;
        case Op::PlayTone: m.playTone(n[0], n[1]); break;
        case Op::PauseSeconds: m.pauseSeconds(n[0]); break;
    }
}

}  // namespace dv
