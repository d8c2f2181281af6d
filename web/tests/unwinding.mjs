// Which functions of the built module can be on the stack when the page's show
// yields to the browser, and so must be instrumented by Asyncify: the functions
// that call an import that yields (the page bridge's EM_ASYNC_JS calls), then,
// over and over, those that call one of them
// - directly,
// - through an invoke_* import of the exception glue, whose first operand is the
//   callee's table index (a constant for a direct call in a try),
// - through a virtual call (a slot loaded from the object's vtable, also by way
//   of the local it was last set to): any function of the call's type in that
//   slot of any vtable, the vtables read from the data,
// - through a parameter never set in the function (binaryen's merged functions
//   take their callee as one): the constants the callers pass there,
// - or through any other function pointer: any function of the call's type that
//   the data holds outside the vtables or the code hands on as a constant; the
//   C library's own pointers (a stream's read and write) lead only into the C
//   library, since the page hands it none.
//
// Reads an uninstrumented build of the module as binaryen's wasm-dis prints it
// (functions $0, $1, ..., imports $fimport$0, ...), and the names from emcc's
// --emit-symbol-map.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

function parseSexpr(text) {
  const stack = [[]];
  const token = /\(|\)|"(?:[^"\\]|\\.)*"|[^\s()]+/g;
  for (let m; (m = token.exec(text));) {
    if (m[0] === '(') stack.push([]);
    else if (m[0] === ')') { const node = stack.pop(); stack[stack.length - 1].push(node); }
    else stack[stack.length - 1].push(m[0]);
  }
  return stack[0][0];
}

// A data string as wasm-dis writes it.
function dataBytes(literal) {
  const out = [];
  const simple = { t: 9, n: 10, r: 13, '"': 34, "'": 39, '\\': 92 };
  for (let i = 1; i < literal.length - 1; ++i) {
    if (literal[i] !== '\\') { out.push(literal.charCodeAt(i)); continue; }
    const next = literal[i + 1];
    if (next in simple) { out.push(simple[next]); i += 1; }
    else { out.push(parseInt(literal.slice(i + 1, i + 3), 16)); i += 2; }
  }
  return out;
}

// '(i32,f32)->()' for a function's (param ...) (result ...) or a type name
// such as $i32_f32_=>_none.
const typeOfTypeName = (name) => {
  const [params, results] = name.replace(/^\$/, '').split('_=>_');
  const list = (text) => (text === 'none' ? '' : text.split('_').join(','));
  return `${list(params)}->${list(results)}`;
};
const typeOfFunc = (func) => {
  const params = [];
  const results = [];
  for (const part of func) {
    if (!Array.isArray(part)) continue;
    if (part[0] === 'param') params.push(...part.slice(1).filter((t) => !t.startsWith('$')));
    if (part[0] === 'result') results.push(...part.slice(1));
  }
  return `${params.join(',')}->${results.join(',')}`;
};
// invoke_viji calls a (i32,i64,i32)->() function.
const letters = { i: 'i32', j: 'i64', f: 'f32', d: 'f64' };
const typeOfInvoke = (name) => {
  const [ret, ...params] = name.replace(/^.*invoke_/, '');
  return `${params.map((c) => letters[c]).join(',')}->${ret === 'v' ? '' : letters[ret]}`;
};
// A vtable slot: (i32.load offset=K (i32.load OBJECT)).
const isVirtualTarget = (e) => Array.isArray(e) && e[0] === 'i32.load' && Array.isArray(e[e.length - 1]) &&
  e[e.length - 1][0] === 'i32.load';

// The symbol map's names are escaped (\28 for '('); the lists take them readable.
export const readableName = (name) =>
  name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

export function callGraph(wasmPath, symbolsPath) {
  const names = new Map();
  for (const line of readFileSync(symbolsPath, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) names.set(Number(line.slice(0, colon)), readableName(line.slice(colon + 1)));
  }
  const module = parseSexpr(execFileSync('wasm-dis', [wasmPath], { maxBuffer: 1 << 28, encoding: 'utf8' }));
  const imported = new Map();  // $fimport$N -> symbol index
  const defined = [];
  const table = [];
  const memory = new Map();  // address -> byte
  for (const node of module) {
    if (!Array.isArray(node)) continue;
    if (node[0] === 'import' && Array.isArray(node[3]) && node[3][0] === 'func') imported.set(node[3][1], imported.size);
    if (node[0] === 'func') defined.push(node);
    if (node[0] === 'elem') {
      const first = Number(node[1][1]);
      node.slice(2).forEach((id, i) => { table[first + i] = id; });
    }
    if (node[0] === 'data') {
      const base = Number(node[1][1]);
      dataBytes(node[2]).forEach((byte, i) => memory.set(base + i, byte));
    }
  }
  const nameOf = (id) => names.get(imported.has(id) ? imported.get(id) : imported.size + Number(id.slice(1)));
  // The memory starts zeroed, and the segments leave out runs of zeros.
  const word = (address) => {
    let value = 0;
    for (let i = 3; i >= 0; --i) value = value * 256 + (memory.get(address + i) || 0);
    return value | 0;
  };
  const isTableIndex = (value) => value > 0 && value < table.length && table[value] !== undefined;

  // The vtables: an address point is preceded by the offset to the top (0, or
  // negative in a base's table) and a type_info, whose second word points to
  // the type's mangled name; the slots follow while they hold table indices.
  const isTypeName = (address) => {
    if (!memory.has(address)) return false;
    let length = 0;
    for (let c; (c = memory.get(address + length)) !== 0; ++length) {
      if (c === undefined || !/[A-Za-z0-9_]/.test(String.fromCharCode(c))) return false;
    }
    return length > 0;
  };
  const vtableSlots = [];  // per address point: the table indices of its slots
  const inVtable = new Set();
  const words = [...new Set([...memory.keys()].map((a) => a - a % 4))];
  for (const point of words) {
    const top = word(point - 8);
    const typeInfo = word(point - 4);
    if (top > 0 || top < -4096 || top % 4 !== 0 || !isTypeName(word(typeInfo + 4))) continue;
    const slots = [];
    for (let at = point; isTableIndex(word(at)); at += 4) { slots.push(word(at)); inVtable.add(at); }
    vtableSlots.push(slots);
  }
  // Other function pointers: table indices held in the data outside the
  // vtables, or a constant the code stores, passes or keeps.
  const pointerIndices = new Set(words.filter((a) => !inVtable.has(a)).map(word).filter(isTableIndex));

  const functions = new Map();
  const callSites = new Map();  // function -> the operands of each direct call of it
  const calledWith = (name, operands) => {
    if (!callSites.has(name)) callSites.set(name, []);
    callSites.get(name).push(operands);
  };
  for (const func of defined) {
    const calls = new Set();
    const slotTypes = new Set();     // 'K type': the call of slot K/4
    const pointerTypes = new Set();
    const paramPointers = [];        // calls through a parameter: { param, type }
    const params = func.filter((part) => Array.isArray(part) && part[0] === 'param').map((part) => part[1]);
    const assigned = new Set();
    const findAssigned = (node) => {
      if (!Array.isArray(node)) return;
      if (node[0] === 'local.set' || node[0] === 'local.tee') assigned.add(node[1]);
      node.forEach(findAssigned);
    };
    findAssigned(func);
    // The vtable slot offset a call target was loaded from, or null: a load of a
    // slot (i32.load offset=K (i32.load OBJECT)), also by way of the local it was
    // last set to before the call.
    const last = new Map();
    const slotOf = (target) => {
      if (Array.isArray(target) && target[0] === 'local.get') return last.has(target[1]) ? last.get(target[1]) : null;
      if (Array.isArray(target) && target[0] === 'local.tee') return slotOf(target[2]);
      if (!Array.isArray(target) || target[0] !== 'i32.load') return null;
      const object = target[target.length - 1];
      if (!Array.isArray(object) || object[0] !== 'i32.load') return null;
      const offset = target.find((part) => typeof part === 'string' && part.startsWith('offset='));
      return offset ? Number(offset.slice(7)) : 0;
    };
    const indirect = (target, type) => {
      if (Array.isArray(target) && target[0] === 'local.get' && params.includes(target[1]) && !assigned.has(target[1])) {
        paramPointers.push({ param: params.indexOf(target[1]), type });
        return;
      }
      const slot = slotOf(target);
      if (slot === null) pointerTypes.add(type);
      else slotTypes.add(`${slot} ${type}`);
    };
    // In the order the code runs: a node's operands first.
    const walk = (node) => {
      if (!Array.isArray(node)) return;
      node.forEach(walk);
      if (node[0] === 'local.set' || node[0] === 'local.tee') last.set(node[1], slotOf(node[2]));
      if (node[0] === 'call') {
        const callee = nameOf(node[1]);
        calls.add(callee);
        calledWith(callee, node.slice(2));
        if (/invoke_/.test(callee)) {
          const target = node[2];
          if (Array.isArray(target) && target[0] === 'i32.const') {
            calls.add(nameOf(table[Number(target[1])]));
            calledWith(nameOf(table[Number(target[1])]), node.slice(3));
          } else {
            indirect(target, typeOfInvoke(callee));
          }
        }
      } else if (node[0] === 'call_indirect') {
        const type = node.find((part) => Array.isArray(part) && part[0] === 'type');
        indirect(node[node.length - 1], typeOfTypeName(type[1]));
      }
    };
    walk(func);
    // Constants handed on elsewhere than as an invoke's callee may be pointers.
    const keep = (node) => {
      if (!Array.isArray(node)) return;
      const handsOn = node[0] === 'call' || node[0] === 'local.set' || node[0] === 'local.tee' ||
        node[0].startsWith('i32.store') || node[0] === 'select' || node[0] === 'global.set';
      node.forEach((part, i) => {
        if (!Array.isArray(part)) return;
        const invokeCallee = node[0] === 'call' && i === 2 && /invoke_/.test(nameOf(node[1]));
        if (handsOn && !invokeCallee && part[0] === 'i32.const' && isTableIndex(Number(part[1]))) {
          pointerIndices.add(Number(part[1]));
        }
        keep(part);
      });
    };
    keep(func);
    functions.set(nameOf(func[1]), { type: typeOfFunc(func), calls, slotTypes, pointerTypes, paramPointers });
  }
  const entry = (index) => ({ name: nameOf(table[index]), type: functions.get(nameOf(table[index]))?.type });
  // A call through a parameter (as in the functions binaryen merges, which take
  // the callee as one): the functions every caller passes there as a constant,
  // unless a caller passes anything else or the function may be called through
  // the table.
  const inTable = new Set(table.map(nameOf));
  for (const [name, f] of functions) {
    for (const { param, type } of f.paramPointers) {
      const passed = (callSites.get(name) || []).map((operands) => operands[param]);
      if (inTable.has(name) || !passed.every((e) => Array.isArray(e) && e[0] === 'i32.const')) {
        f.pointerTypes.add(type);
      } else {
        for (const e of passed) f.calls.add(nameOf(table[Number(e[1])]));
      }
    }
  }
  // What a call of slot K/4 of type T may reach, and a call through any other pointer.
  const slotTargets = new Map();
  for (const slots of vtableSlots) {
    slots.forEach((index, k) => {
      const { name, type } = entry(index);
      const key = `${4 * k} ${type}`;
      if (!slotTargets.has(key)) slotTargets.set(key, new Set());
      slotTargets.get(key).add(name);
    });
  }
  const pointerTargets = new Map();
  for (const index of pointerIndices) {
    const { name, type } = entry(index);
    if (!pointerTargets.has(type)) pointerTargets.set(type, new Set());
    pointerTargets.get(type).add(name);
  }
  return { functions, slotTargets, pointerTargets };
}

const isCLibrary = (name) => /^[A-Za-z_]\w*$/.test(name) && name !== 'main';

// The functions that can be on the stack while one of `yielding` (imports) yields.
export function unwinding({ functions, slotTargets, pointerTargets }, yielding) {
  const found = new Set(yielding);
  const reaches = (targets, key, only = () => true) =>
    [...(targets.get(key) || [])].some((name) => found.has(name) && only(name));
  for (let changed = true; changed;) {
    changed = false;
    for (const [name, f] of functions) {
      if (found.has(name)) continue;
      // The C library's own function pointers (a stream's read and write, printf's
      // number formatters) lead only into the C library: the page hands it none.
      const only = isCLibrary(name) ? isCLibrary : undefined;
      if ([...f.calls].some((c) => found.has(c)) || [...f.slotTypes].some((k) => reaches(slotTargets, k)) ||
          [...f.pointerTypes].some((t) => reaches(pointerTargets, t, only))) {
        found.add(name);
        changed = true;
      }
    }
  }
  for (const name of yielding) found.delete(name);
  return found;
}

// The imports that yield: the page bridge's EM_ASYNC_JS calls.
export function yieldingImports(bridgeSource) {
  return [...readFileSync(bridgeSource, 'utf8').matchAll(/EM_ASYNC_JS\(\s*\w+\s*,\s*(\w+)/g)].map((m) => m[1]);
}

// The list for the page as built, as src/hosts/web/asyncify_only.txt holds it:
//   node web/tests/unwinding.mjs > src/hosts/web/asyncify_only.txt
export function unwindingList(buildFolder, repository) {
  const plain = path.join(buildFolder, 'plain');
  const graph = callGraph(path.join(plain, 'dangavilkiai.wasm'), path.join(plain, 'dangavilkiai.js.symbols'));
  return [...unwinding(graph, yieldingImports(path.join(repository, 'src/hosts/web/page_bridge.cpp')))].sort();
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
  for (const name of unwindingList(process.argv[2] || path.join(repository, 'build/web'), repository)) console.log(name);
}
