// SPDX-License-Identifier: MIT
// Writes a GS1-128 label image with the quvin package.
//
//   npm install build/packages/quvin-<version>.tgz    (made by: cmake --build build --target node-package)
//   node render_label.js OUTPUT.bmp [DATA]
'use strict';

const quvin = require('quvin');

const SAMPLE_DATA = '95990913234012345678901234560112310012500';

function main(args) {
    if (args.length < 1 || args.length > 2) {
        console.error('usage: node render_label.js OUTPUT.bmp [DATA]');
        return 2;
    }
    const [output, data = SAMPLE_DATA] = args;
    try {
        quvin.ean128(data, output);
    } catch (error) {
        if (!(error instanceof quvin.QuvinError)) {
            throw error;
        }
        console.error(`render_label.js: ${error.message}`);
        return 1;
    }
    return 0;
}

process.exitCode = main(process.argv.slice(2));
