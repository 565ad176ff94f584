// SPDX-License-Identifier: MIT
// The quvin package as installed for Windows, run by node.exe (under wine in
// CI), in the folder it was installed into; reference/NAME.bmp there are the
// Linux command's files for each layout.
//
//   node windows_check.js files
//       each layout written and rendered equals reference/NAME.bmp; a
//       missing folder is 201 ENOENT with the Windows error in .errno;
//       8 worker threads writing and rendering at once give correct
//       images; render leaves nothing in the temporary folder
//   node windows_check.js load-error TEXT
//       with QUVIN_LIBRARY set: the first call is a QuvinError
//       ERR_QUVIN_LOAD whose message holds TEXT
//   node windows_check.js convention
//       with QUVIN_LIBRARY the convention probe (convention_probe.c): the
//       binding's EAN128 is found as the __stdcall function it is
//
// Prints one line for each check; exits 1 on the first that fails.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const quvin = require('quvin');

const EXAMPLE = '95990913234012345678901234560112310012500';
const LAYOUTS = { standard: [300, 0], 'fine-reduced': [600, 1], fine: [600, 2] };
const ERROR_PATH_NOT_FOUND = 3;

const reference = (name) => fs.readFileSync(path.join('reference', `${name}.bmp`));
const leftovers = () => fs.readdirSync(os.tmpdir()).filter((name) => name.startsWith('quvin-'));

async function files() {
    assert.equal(`${process.platform}-${process.arch}`, process.env.EXPECTED_PLATFORM);
    const before = leftovers();
    fs.mkdirSync('written', { recursive: true });
    for (const [name, [resolution, fineMode]] of Object.entries(LAYOUTS)) {
        quvin.ean128(EXAMPLE, path.join('written', `${name}.bmp`), { resolution, fineMode });
        assert.ok(fs.readFileSync(path.join('written', `${name}.bmp`)).equals(reference(name)), `ean128 ${name}`);
        assert.ok(quvin.render(EXAMPLE, { resolution, fineMode }).equals(reference(name)), `render ${name}`);
    }
    console.log(`${process.arch}: ean128 and render give the Linux command's bytes in each layout`);

    const missing = path.join('no-such-folder', 'label.bmp');
    assert.throws(() => quvin.ean128(EXAMPLE, missing), (error) => {
        assert.ok(error instanceof quvin.QuvinError, String(error));
        assert.equal(error.result, 201);
        assert.equal(error.code, 'ENOENT');
        assert.equal(error.errno, ERROR_PATH_NOT_FOUND);
        assert.equal(error.syscall, 'open');
        assert.equal(error.path, missing);
        console.log(`${process.arch}: a missing folder: ${error.message}`);
        return true;
    });

    const worker = `
        const { workerData: { number, layouts, data } } = require('node:worker_threads');
        const fs = require('node:fs');
        const quvin = require('quvin');
        for (let round = 0; round < 5; round++) {
            for (const [name, [resolution, fineMode]] of Object.entries(layouts)) {
                quvin.ean128(data, 'threads/t' + number + '-' + round + '-' + name + '.bmp', { resolution, fineMode });
                fs.writeFileSync('threads/r' + number + '-' + round + '-' + name + '.bmp', quvin.render(data, { resolution, fineMode }));
            }
        }`;
    fs.mkdirSync('threads', { recursive: true });
    await Promise.all(Array.from({ length: 8 }, (_, number) => new Promise((resolve, reject) => {
        const w = new Worker(worker, { eval: true, workerData: { number, layouts: LAYOUTS, data: EXAMPLE } });
        w.on('error', reject);
        w.on('exit', (status) => (status === 0 ? resolve() : reject(new Error(`worker ${number} exited ${status}`))));
    })));
    let checked = 0;
    for (let number = 0; number < 8; number++) {
        for (let round = 0; round < 5; round++) {
            for (const name of Object.keys(LAYOUTS)) {
                for (const kind of ['t', 'r']) {
                    const file = path.join('threads', `${kind}${number}-${round}-${name}.bmp`);
                    assert.ok(fs.readFileSync(file).equals(reference(name)), `${file} differs from the Linux command's`);
                    checked++;
                }
            }
        }
    }
    console.log(`${process.arch}: 8 worker threads at once: ${checked} images equal the Linux command's`);
    assert.deepEqual(leftovers(), before, `render left files in ${os.tmpdir()}`);
    console.log(`${process.arch}: render left nothing in ${os.tmpdir()}`);
}

function loadError(text) {
    assert.throws(() => quvin.ean128(EXAMPLE, 'never.bmp'), (error) => {
        assert.ok(error instanceof quvin.QuvinError, String(error));
        assert.equal(error.code, 'ERR_QUVIN_LOAD');
        assert.ok(error.message.includes(text), `${JSON.stringify(error.message)} does not say ${JSON.stringify(text)}`);
        console.log(`${process.arch}: ${error.message}`);
        return true;
    });
}

// The probe exports _EAN128@20, the name koffi looks a __stdcall function
// of these arguments up by on x86, returning 0; and _EAN128 and EAN128,
// the names a cdecl declaration finds, returning 1.
function convention() {
    try {
        quvin.ean128(EXAMPLE, 'never.bmp');
    } catch (error) {
        if (error.result === 1) {
            throw new Error(`${process.arch}: the binding declares EAN128 cdecl, not __stdcall (the probe's plain entry answered)`);
        }
        throw error;
    }
    console.log(`${process.arch}: the binding declares EAN128 __stdcall`);
}

async function main([mode, text]) {
    if (mode === 'files') {
        await files();
    } else if (mode === 'load-error') {
        loadError(text);
    } else if (mode === 'convention') {
        convention();
    } else {
        throw new Error('usage: node windows_check.js files | load-error TEXT | convention');
    }
}

main(process.argv.slice(2)).catch((error) => {
    console.log(`FAILED: ${error.stack || error}`);
    process.exitCode = 1;
});
